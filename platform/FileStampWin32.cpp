/*
 * Builds file stamps and deletes files through open handles instead of by name, so what is checked
 * is also what is reported or removed. A path is opened once, with every kind of sharing allowed,
 * and the handle then serves each later step. Stamps taken by path and from a handle already open
 * go through the same code, so the two can be compared.
 */
#include "platform/FileStamp.h"
#include "platform/Win32Error.h"
#include "platform/Win32File.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Path.h"

#include <windows.h>

namespace platform {
namespace {

constexpr DWORD kAnyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The halves join into one signed count: high 1 and low 5 give 4294967301. The cast to 64 bits
// must come before the shift, which would otherwise be by the full width of a DWORD.
std::int64_t TicksOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

} // namespace

// Gives a whole stamp or none: if either query fails, no partly filled stamp gets out that might
// compare equal to another.
std::optional<FileStamp> StampOfOpened(HANDLE handle) {
    const std::optional<EntryInfo> entry = EntryInfoOf(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!entry || !GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    FileStamp stamp;
    stamp.kind = entry->kind;
    stamp.identity = entry->identity;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modified = TicksOf(info.ftLastWriteTime);
    return stamp;
}

// The entry itself is opened, a link included, and everything is read from
// that one handle, so the stamp cannot mix two files.
std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
    // Backup semantics are needed for CreateFileW to open a folder, which has a stamp too.
    Win32Handle handle(CreateFileW(
        SystemPath(path).c_str(), FILE_READ_ATTRIBUTES, kAnyShare, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.IsValid()) {
        return std::nullopt;
    }
    return StampOfOpened(handle.Get());
}

std::error_code RemoveRegularFile(const std::filesystem::path& path) {
    // The DELETE right is asked for at the open, so a file that another handle does not share for
    // deletion fails here, before anything is changed.
    Win32Handle handle(
        CreateFileW(SystemPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                    kAnyShare, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.IsValid()) {
        return LastWin32Error();
    }
    const std::optional<EntryInfo> entry = EntryInfoOf(handle.Get());
    if (!entry || entry->kind != EntryKind::RegularFile) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.Get(), &info) ||
        !DeleteOpenedFile(handle.Get(), info.dwFileAttributes)) {
        return LastWin32Error();
    }
    return {};
}

} // namespace platform
