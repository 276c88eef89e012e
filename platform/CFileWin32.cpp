#include "platform/CFile.h"
#include "platform/Win32Error.h"
#include "platform/Win32File.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Path.h"

#include <limits>
#include <utility>
#include <windows.h>

namespace platform {
namespace {

HANDLE AsHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// While this instance holds the file, other programs may read it but not
// write to it, and a second instance cannot take it (it asks for the file
// unshared). Deleting stays allowed, as the folder's rights allow it on POSIX.
HANDLE CreateNew(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

// Decides about an entry already at the path. Only a plain file that no
// running instance holds is removed, through a handle opened without sharing,
// so that it is exactly the file looked at; a link, a junction or a folder
// stays untouched.
std::error_code ClearStaleFile(const std::wstring& path) {
    Win32Handle handle(CreateFileW(
        path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsValid()) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) {
            return {};
        }
        return Win32Error(code);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.Get(), &info)) {
        return LastWin32Error();
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::make_error_code(std::errc::file_exists);
    }
    if (!DeleteOpenedFile(handle.Get(), info.dwFileAttributes)) {
        return LastWin32Error();
    }
    return {};
}

std::error_code NotOpen() {
    return std::make_error_code(std::errc::bad_file_descriptor);
}

} // namespace

std::error_code CFile::CreatePrivate(const std::filesystem::path& path) {
    Close();
    const std::wstring name = SystemPath(path);
    HANDLE handle = CreateNew(name);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            return Win32Error(code);
        }
        if (auto ec = ClearStaleFile(name)) {
            return ec;
        }
        handle = CreateNew(name);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return LastWin32Error();
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    return {};
}

bool CFile::IsOpen() const {
    return m_handle != -1;
}

std::error_code CFile::Write(std::span<const std::byte> data) {
    if (!IsOpen()) {
        return NotOpen();
    }
    while (!data.empty()) {
        const DWORD chunk = static_cast<DWORD>(
            std::min<std::size_t>(data.size(), std::numeric_limits<DWORD>::max()));
        DWORD done = 0;
        if (!WriteFile(AsHandle(m_handle), data.data(), chunk, &done, nullptr)) {
            return LastWin32Error();
        }
        if (done == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        data = data.subspan(done);
    }
    return {};
}

// Each Write already hands its bytes to the system, and the file is
// temporary, so there is nothing more to do than check the file is open.
std::error_code CFile::Flush() {
    return IsOpen() ? std::error_code{} : NotOpen();
}

std::error_code CFile::Seek(std::uint64_t position) {
    if (!IsOpen()) {
        return NotOpen();
    }
    if (position > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(position);
    if (!SetFilePointerEx(AsHandle(m_handle), distance, nullptr, FILE_BEGIN)) {
        return LastWin32Error();
    }
    return {};
}

std::size_t CFile::Read(std::span<std::byte> data, std::error_code& ec) {
    ec.clear();
    if (!IsOpen()) {
        ec = NotOpen();
        return 0;
    }
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(data.size(), std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (!ReadFile(AsHandle(m_handle), data.data(), chunk, &got, nullptr)) {
        ec = LastWin32Error();
        return 0;
    }
    return got;
}

std::uint64_t CFile::GetLength(std::error_code& ec) const {
    ec.clear();
    if (!IsOpen()) {
        ec = NotOpen();
        return 0;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(AsHandle(m_handle), &size)) {
        ec = LastWin32Error();
        return 0;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

void CFile::Close() {
    if (IsOpen()) {
        CloseHandle(AsHandle(std::exchange(m_handle, -1)));
    }
}

// Deletes through a second handle that asks for deletion alone (the list's
// own handle shares deletion), after checking that the path still names the
// open file; only then is the list's handle closed.
std::error_code CFile::RemoveAndClose(const std::filesystem::path& path) {
    if (!IsOpen()) {
        return Remove(path);
    }
    std::error_code ec;
    BY_HANDLE_FILE_INFORMATION opened{};
    Win32Handle named(CreateFileW(SystemPath(path).c_str(),
                                  DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION found{};
    if (!GetFileInformationByHandle(AsHandle(m_handle), &opened)) {
        ec = LastWin32Error();
    } else if (!named.IsValid()) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            ec = Win32Error(code);
        }
    } else if (GetFileInformationByHandle(named.Get(), &found) &&
               found.dwVolumeSerialNumber == opened.dwVolumeSerialNumber &&
               found.nFileIndexHigh == opened.nFileIndexHigh &&
               found.nFileIndexLow == opened.nFileIndexLow &&
               !DeleteOpenedFile(named.Get(), found.dwFileAttributes)) {
        ec = LastWin32Error();
    }
    named.Reset();
    Close();
    return ec;
}

std::error_code CFile::Remove(const std::filesystem::path& path) {
    if (!DeleteFileW(SystemPath(path).c_str())) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            return Win32Error(code);
        }
    }
    return {};
}

} // namespace platform
