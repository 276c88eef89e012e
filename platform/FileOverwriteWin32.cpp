/*
 * Rewrites an existing file through one handle that lets others read or delete it but not open it
 * for writing. The writes move the handle's file pointer, and the new end of the file is set where
 * that pointer stops, so nothing may move it in between. The last-write time comes after both,
 * since they would change it.
 */
#include "platform/FileOverwrite.h"
#include "platform/Win32Error.h"
#include "platform/Win32File.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Path.h"

#include <algorithm>
#include <windows.h>

namespace platform {
namespace {

std::error_code WriteAll(HANDLE handle, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so larger content goes in parts of at most 1 GiB: 2.5
        // GiB takes two full parts and one of half a GiB.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr)) {
            return LastWin32Error();
        }
        if (written == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        done += written;
    }
    return {};
}

} // namespace

std::error_code OverwriteFile(const std::filesystem::path& path, std::string_view bytes,
                              std::optional<std::int64_t> modified) {
    // The entry itself is opened, a reparse point included, and checked to be
    // a plain file before a byte is written.
    Win32Handle handle(CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.IsValid()) {
        return LastWin32Error();
    }
    const std::optional<EntryInfo> entry = EntryInfoOf(handle.Get());
    if (!entry || entry->kind != EntryKind::RegularFile) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    if (const std::error_code ec = WriteAll(handle.Get(), bytes)) {
        return ec;
    }
    // The pointer now stands at bytes.size(), so a longer old content loses its tail; with no
    // bytes it stands at 0 and the file becomes empty.
    if (!SetEndOfFile(handle.Get())) {
        return LastWin32Error();
    }
    if (modified) {
        // FILETIME holds the count in two 32-bit halves: 0x100000002 gives high 1 and low 2. The
        // null arguments below leave the creation and access times as they are.
        FILETIME time;
        time.dwLowDateTime =
            static_cast<DWORD>(static_cast<std::uint64_t>(*modified) & 0xFFFFFFFFu);
        time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(*modified) >> 32);
        if (!SetFileTime(handle.Get(), nullptr, nullptr, &time)) {
            return LastWin32Error();
        }
    }
    return {};
}

} // namespace platform
