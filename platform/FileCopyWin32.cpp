#include "platform/FileCopyWin32.h"

#include "platform/Win32Error.h"
#include "platform/Win32File.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Path.h"

#include <random>
#include <string>
#include <windows.h>

namespace platform {
namespace {

constexpr int kTempNameAttempts = 16;

struct FileIdentity {
    BY_HANDLE_FILE_INFORMATION info{};

    bool SameFile(const FileIdentity& other) const {
        return info.dwVolumeSerialNumber == other.info.dwVolumeSerialNumber &&
               info.nFileIndexHigh == other.info.nFileIndexHigh &&
               info.nFileIndexLow == other.info.nFileIndexLow;
    }
    bool SameContentStamp(const FileIdentity& other) const {
        return info.nFileSizeHigh == other.info.nFileSizeHigh &&
               info.nFileSizeLow == other.info.nFileSizeLow &&
               CompareFileTime(&info.ftLastWriteTime, &other.info.ftLastWriteTime) == 0;
    }
    bool SameSize(const FileIdentity& other) const {
        return info.nFileSizeHigh == other.info.nFileSizeHigh &&
               info.nFileSizeLow == other.info.nFileSizeLow;
    }
};

bool Identify(HANDLE handle, FileIdentity& out) {
    return GetFileInformationByHandle(handle, &out.info) != 0;
}

// The file itself, never what a link at the name points to.
Win32Handle OpenEntry(const std::wstring& path, DWORD access, DWORD share) {
    return Win32Handle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Deletes the entry at the path only when it is the given file.
void DeleteIfSameFile(const std::wstring& path, const FileIdentity& expected) {
    Win32Handle handle = OpenEntry(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0);
    FileIdentity found;
    if (handle.IsValid() && Identify(handle.Get(), found) && found.SameFile(expected)) {
        DeleteOpenedFile(handle.Get(), found.info.dwFileAttributes);
    }
}

std::wstring TempNameIn(const std::filesystem::path& folder) {
    static thread_local std::mt19937 random{std::random_device{}()};
    constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring name = L".tunebrisk-";
    for (int i = 0; i < 6; ++i) {
        name += kDigits[random() % 36];
    }
    name += L".part";
    return SystemPath(folder / name);
}

// Puts the copy's data on disk. A read-only copy (the source was read-only)
// is made writable for as long as that takes.
bool FlushToDisk(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool readOnly =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly) {
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    bool flushed = false;
    {
        Win32Handle handle = OpenEntry(path, GENERIC_WRITE, 0);
        flushed = handle.IsValid() && FlushFileBuffers(handle.Get());
    }
    if (readOnly) {
        SetFileAttributesW(path.c_str(), attributes);
    }
    return flushed;
}

// Removes the temporary copy unless it has been renamed into place.
class TempCopyGuard {
public:
    TempCopyGuard() = default;
    ~TempCopyGuard() {
        if (!m_path.empty()) {
            SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(m_path.c_str());
        }
    }
    TempCopyGuard(const TempCopyGuard&) = delete;
    TempCopyGuard& operator=(const TempCopyGuard&) = delete;
    void Hold(std::wstring path) { m_path = std::move(path); }
    void Release() { m_path.clear(); }

private:
    std::wstring m_path;
};

// Copies to a name of our own that did not exist before.
std::error_code CopyToNewTemp(const std::wstring& source, const std::filesystem::path& folder,
                              TempCopyGuard& guard, std::wstring& temp) {
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        temp = TempNameIn(folder);
        if (CopyFileExW(source.c_str(), temp.c_str(), nullptr, nullptr, nullptr,
                        COPY_FILE_FAIL_IF_EXISTS)) {
            guard.Hold(temp);
            return {};
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            // A copy that failed halfway may have left the new name behind.
            DeleteFileW(temp.c_str());
            return Win32Error(code);
        }
    }
    return std::make_error_code(std::errc::file_exists);
}

// The copy under its final name, checked against what was copied.
std::error_code PlaceCopy(const std::wstring& temp, const std::wstring& destination,
                          const FileIdentity& source, FileIdentity& placed) {
    if (!FlushToDisk(temp)) {
        return LastWin32Error();
    }
    {
        Win32Handle copy = OpenEntry(temp, FILE_READ_ATTRIBUTES, FILE_SHARE_READ);
        if (!copy.IsValid() || !Identify(copy.Get(), placed)) {
            return LastWin32Error();
        }
    }
    if (!placed.SameSize(source)) {
        return std::make_error_code(std::errc::io_error);
    }
    if (!MoveFileExW(temp.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return LastWin32Error();
    }
    return {};
}

// The source goes only when it is still the file that was copied, unchanged,
// and no other program has it open; otherwise the placed copy is taken back so
// that a failed move leaves exactly one file.
std::error_code RemoveSource(const std::wstring& source, const FileIdentity& copied,
                             const std::wstring& destination, const FileIdentity& placed) {
    Win32Handle handle =
        OpenEntry(source, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0);
    FileIdentity now;
    std::error_code ec;
    if (!handle.IsValid() || !Identify(handle.Get(), now)) {
        ec = LastWin32Error();
    } else if (!now.SameFile(copied) || !now.SameContentStamp(copied)) {
        ec = std::make_error_code(std::errc::io_error);
    } else if (!DeleteOpenedFile(handle.Get(), now.info.dwFileAttributes)) {
        ec = LastWin32Error();
    }
    handle.Reset();
    if (ec) {
        DeleteIfSameFile(destination, placed);
    }
    return ec;
}

} // namespace

std::error_code CopyThenRemoveSource(const std::filesystem::path& from,
                                     const std::filesystem::path& to) {
    const std::wstring source = SystemPath(from);
    const std::wstring destination = SystemPath(to);
    FileIdentity copied;
    std::wstring temp;
    TempCopyGuard guard;
    {
        // Held while the system copies: other programs may read the source
        // but not write to it, so the copy is of one version of the file.
        Win32Handle reading = OpenEntry(source, GENERIC_READ, FILE_SHARE_READ);
        if (!reading.IsValid() || !Identify(reading.Get(), copied)) {
            return LastWin32Error();
        }
        if ((copied.info.dwFileAttributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            return std::make_error_code(std::errc::operation_not_supported);
        }
        if (GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return std::make_error_code(std::errc::file_exists);
        }
        std::filesystem::path folder = to.parent_path();
        if (folder.empty()) {
            folder = L".";
        }
        if (auto ec = CopyToNewTemp(source, folder, guard, temp)) {
            return ec;
        }
        FileIdentity after;
        if (!Identify(reading.Get(), after) || !after.SameContentStamp(copied)) {
            return std::make_error_code(std::errc::io_error);
        }
    }
    FileIdentity placed;
    if (auto ec = PlaceCopy(temp, destination, copied, placed)) {
        return ec;
    }
    guard.Release();
    return RemoveSource(source, copied, destination, placed);
}

} // namespace platform
