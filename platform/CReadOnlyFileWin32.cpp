#include "platform/CReadOnlyFile.h"
#include "platform/Win32File.h"
#include "platform/Win32Path.h"

#include <algorithm>
#include <limits>
#include <windows.h>

namespace platform {
namespace {

HANDLE AsHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

void CloseIfOpen(std::intptr_t& handle) {
    if (handle != -1) {
        CloseHandle(AsHandle(handle));
        handle = -1;
    }
}

} // namespace

CReadOnlyFile::~CReadOnlyFile() {
    CloseIfOpen(m_handle);
}

// Opened without sharing, as a tag reader of this system does: a file that
// another program holds open is not read at all, so no half-written tag is
// ever taken. Only a file on a disk counts; a device name such as "CON" or a
// pipe would make the reader wait for input.
bool CReadOnlyFile::Open(const std::filesystem::path& path) {
    CloseIfOpen(m_handle);
    HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

std::optional<std::size_t> CReadOnlyFile::ReadAt(std::uint64_t offset,
                                                 std::span<std::uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const std::uint64_t at = offset + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD chunk = static_cast<DWORD>(
            std::min<std::size_t>(data.size() - done, std::numeric_limits<DWORD>::max()));
        DWORD got = 0;
        if (!ReadFile(AsHandle(m_handle), data.data() + done, chunk, &got, &position)) {
            if (GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

std::optional<std::uint64_t> CReadOnlyFile::Size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(AsHandle(m_handle), &size)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<FileStamp> CReadOnlyFile::Stamp() const {
    if (!IsOpen()) {
        return std::nullopt;
    }
    return StampOfOpened(AsHandle(m_handle));
}

} // namespace platform
