#include "platform/DuplicateFile.h"
#include "platform/Win32Error.h"
#include "platform/Win32File.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Path.h"

#include <array>
#include <cstring>
#include <windows.h>

namespace platform {
namespace {

constexpr DWORD kBlock = 1 << 16;

std::error_code NoCopy() {
    return std::make_error_code(std::errc::invalid_argument);
}

// Reads up to size bytes from the handle's position; fewer only at the end.
bool ReadSome(HANDLE file, char* data, DWORD size, DWORD& got) {
    got = 0;
    while (got < size) {
        DWORD done = 0;
        if (!ReadFile(file, data + got, size - got, &done, nullptr)) {
            return false;
        }
        if (done == 0) {
            break;
        }
        got += done;
    }
    return true;
}

bool SameBytes(HANDLE a, HANDLE b, std::uint64_t size) {
    std::array<char, kBlock> left{};
    std::array<char, kBlock> right{};
    for (std::uint64_t offset = 0; offset < size;) {
        DWORD got = 0;
        DWORD other = 0;
        if (!ReadSome(a, left.data(), kBlock, got) || !ReadSome(b, right.data(), kBlock, other) ||
            got == 0 || got != other || std::memcmp(left.data(), right.data(), got) != 0) {
            return false;
        }
        offset += got;
    }
    return true;
}

} // namespace

// The file is opened without any sharing: while it is held so, no other
// program may write, rename or delete it, and a run that is moving it (which
// holds it open) keeps this open out. The check and the delete then go
// through that one handle, with nothing to set aside.
std::error_code RemoveDuplicate(const std::filesystem::path& path,
                                const std::filesystem::path& original) {
    const Win32Handle file(CreateFileW(
        SystemPath(path).c_str(), GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.IsValid()) {
        const DWORD code = GetLastError();
        return code == ERROR_SHARING_VIOLATION
                   ? std::make_error_code(std::errc::device_or_resource_busy)
                   : Win32Error(code);
    }
    const Win32Handle twin(CreateFileW(
        SystemPath(original).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!twin.IsValid()) {
        return LastWin32Error();
    }
    const auto stamp = StampOfOpened(file.Get());
    const auto twinStamp = StampOfOpened(twin.Get());
    if (!stamp || !twinStamp || stamp->kind != EntryKind::RegularFile ||
        twinStamp->kind != EntryKind::RegularFile || stamp->identity == twinStamp->identity ||
        stamp->size != twinStamp->size || stamp->modified != twinStamp->modified ||
        !SameBytes(file.Get(), twin.Get(), stamp->size)) {
        return NoCopy();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info) ||
        !DeleteOpenedFile(file.Get(), info.dwFileAttributes)) {
        return LastWin32Error();
    }
    return {};
}

} // namespace platform
