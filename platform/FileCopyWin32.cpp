#include "platform/FileCopyWin32.h"

#include "platform/FileLock.h"
#include "platform/Win32Error.h"
#include "platform/Win32File.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Path.h"

#include <random>
#include <string>
#include <string_view>
#include <winternl.h>

namespace platform {
namespace {

constexpr std::wstring_view kCopyPrefix = L".tunebrisk-";
constexpr std::wstring_view kCopySuffix = L".part";
constexpr std::size_t kCopyRandomLength = 6;
constexpr int kTempNameAttempts = 16;

struct SourceStamp {
    BY_HANDLE_FILE_INFORMATION info{};

    bool SameFile(const SourceStamp& other) const {
        return info.dwVolumeSerialNumber == other.info.dwVolumeSerialNumber &&
               info.nFileIndexHigh == other.info.nFileIndexHigh &&
               info.nFileIndexLow == other.info.nFileIndexLow;
    }
    bool SameSize(const SourceStamp& other) const {
        return info.nFileSizeHigh == other.info.nFileSizeHigh &&
               info.nFileSizeLow == other.info.nFileSizeLow;
    }
    bool Unchanged(const SourceStamp& other) const {
        return SameFile(other) && SameSize(other) &&
               CompareFileTime(&info.ftLastWriteTime, &other.info.ftLastWriteTime) == 0;
    }
};

bool Stamp(HANDLE handle, SourceStamp& out) {
    return GetFileInformationByHandle(handle, &out.info) != 0;
}

// The file itself, never what a link at the name points to.
Win32Handle OpenEntry(const std::wstring& path, DWORD access, DWORD share) {
    return Win32Handle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

std::wstring PrivateName() {
    static thread_local std::mt19937 random{std::random_device{}()};
    constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring name(kCopyPrefix);
    for (std::size_t i = 0; i < kCopyRandomLength; ++i) {
        name += kDigits[random() % 36];
    }
    name += kCopySuffix;
    return name;
}

// Removes the private copy unless it has been renamed into place.
class CopyGuard {
public:
    CopyGuard() = default;
    ~CopyGuard() {
        if (!m_path.empty()) {
            SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(m_path.c_str());
        }
    }
    CopyGuard(const CopyGuard&) = delete;
    CopyGuard& operator=(const CopyGuard&) = delete;
    void Hold(std::wstring path) { m_path = std::move(path); }
    void Release() { m_path.clear(); }

private:
    std::wstring m_path;
};

// Copies to a private name of the destination folder that did not exist.
std::error_code CopyToPrivateName(const std::wstring& source, const std::wstring& folder,
                                  CopyGuard& guard, std::wstring& copy) {
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        copy = SystemPath(std::filesystem::path(folder) / PrivateName());
        if (CopyFileExW(source.c_str(), copy.c_str(), nullptr, nullptr, nullptr,
                        COPY_FILE_FAIL_IF_EXISTS)) {
            guard.Hold(copy);
            return {};
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            // A copy that failed halfway may have left the name behind.
            DeleteFileW(copy.c_str());
            return Win32Error(code);
        }
    }
    return std::make_error_code(std::errc::file_exists);
}

// Puts the copy's data on disk, checks its size and renames it into place.
// A read-only copy (the source was read-only) is written to only for as long
// as that takes.
std::error_code PlaceCopy(const std::wstring& copy, HANDLE folder, NativeView name,
                          const SourceStamp& source, SourceStamp& placed) {
    const DWORD attributes = GetFileAttributesW(copy.c_str());
    const bool readOnly =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly) {
        SetFileAttributesW(copy.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    Win32Handle handle =
        OpenEntry(copy, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0);
    if (!handle.IsValid() || !FlushFileBuffers(handle.Get()) || !Stamp(handle.Get(), placed)) {
        return LastWin32Error();
    }
    if (!placed.SameSize(source)) {
        return std::make_error_code(std::errc::io_error);
    }
    // The attribute goes back on through the handle, before the copy's name
    // changes; zero times leave the times as they are.
    if (readOnly) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes;
        SetFileInformationByHandle(handle.Get(), FileBasicInfo, &basic, sizeof(basic));
    }
    return RenameIntoFolder(handle.Get(), folder, name);
}

// The placed copy is taken away again when it is still the file placed.
void TakeBack(HANDLE folder, NativeView name, const SourceStamp& placed) {
    bool created = false;
    std::error_code ec;
    Win32Handle handle(OpenInFolder(folder, name,
                                    DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                                    FILE_OPEN, FILE_NON_DIRECTORY_FILE, created, ec));
    SourceStamp now;
    if (handle.IsValid() && Stamp(handle.Get(), now) && now.SameFile(placed)) {
        DeleteOpenedFile(handle.Get(), now.info.dwFileAttributes);
    }
}

// The source goes only when it is still the file that was copied, unchanged,
// and no other program has it open (it is opened without sharing). A source
// that is no longer there at all was removed by another program once its
// copy appeared (a remover of duplicates, say): the copy is then the last of
// the file, so it stays and the move is done.
std::error_code RemoveSource(const std::wstring& source, const SourceStamp& copied) {
    Win32Handle handle =
        OpenEntry(source, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0);
    SourceStamp now;
    if (!handle.IsValid()) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND ? std::error_code() : Win32Error(code);
    }
    if (!Stamp(handle.Get(), now)) {
        return LastWin32Error();
    }
    if (!now.Unchanged(copied)) {
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    if (!DeleteOpenedFile(handle.Get(), now.info.dwFileAttributes)) {
        return LastWin32Error();
    }
    return {};
}

} // namespace

bool IsPrivateCopyName(const wchar_t* name) {
    const std::wstring_view text(name);
    if (text.size() != kCopyPrefix.size() + kCopyRandomLength + kCopySuffix.size() ||
        !text.starts_with(kCopyPrefix) || !text.ends_with(kCopySuffix)) {
        return false;
    }
    for (wchar_t c : text.substr(kCopyPrefix.size(), kCopyRandomLength)) {
        const bool letterOrDigit =
            (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if (!letterOrDigit) {
            return false;
        }
    }
    return true;
}

std::error_code CopyThenRemoveSource(const std::filesystem::path& from, HANDLE toFolder,
                                     NativeView toName) {
    const std::wstring source = SystemPath(from);
    const std::optional<std::wstring> folder = PathOfHandle(toFolder);
    if (!folder) {
        return LastWin32Error();
    }
    SourceStamp copied;
    std::wstring copy;
    CopyGuard guard;
    SourceStamp placed;
    {
        // Held while the system copies and the copy is put in place: other
        // programs may read the source but not write to it, so the copy is
        // of one version of the file, and its lock tells a second run of
        // this program to leave the file alone.
        Win32Handle reading = OpenEntry(source, GENERIC_READ, FILE_SHARE_READ);
        if (!reading.IsValid() || !Stamp(reading.Get(), copied)) {
            return LastWin32Error();
        }
        if (!LockOpenFile(reinterpret_cast<std::intptr_t>(reading.Get()))) {
            return std::make_error_code(std::errc::device_or_resource_busy);
        }
        bool created = false;
        std::error_code ec;
        Win32Handle existing(OpenInFolder(toFolder, toName, FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT, created, ec));
        if (existing.IsValid()) {
            return std::make_error_code(std::errc::file_exists);
        }
        if (auto copyError = CopyToPrivateName(source, *folder, guard, copy)) {
            return copyError;
        }
        SourceStamp after;
        if (!Stamp(reading.Get(), after) || !after.Unchanged(copied)) {
            return std::make_error_code(std::errc::device_or_resource_busy);
        }
        if (auto placeError = PlaceCopy(copy, toFolder, toName, copied, placed)) {
            return placeError;
        }
        guard.Release();
    }
    if (auto ec = RemoveSource(source, copied)) {
        TakeBack(toFolder, toName, placed);
        return ec;
    }
    return {};
}

} // namespace platform
