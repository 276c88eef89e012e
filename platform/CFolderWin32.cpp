#include "platform/CFolder.h"
#include "platform/FileCopyWin32.h"
#include "platform/Win32Error.h"
#include "platform/Win32File.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Path.h"

#include <chrono>
#include <utility>
#include <windows.h>
#include <winternl.h>

namespace platform {
namespace {

// A copy that nobody has open and whose data has not changed for this long
// was left by a run that is gone.
constexpr std::chrono::minutes kStaleCopyAge(10);

// Enough to list the folder, make names in it and look at them. The folder
// is shared for everything but deletion: while it is held, no program can
// rename it away or put a link in its place.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE |
                                      FILE_ADD_SUBDIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kAnyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE AsHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// Opens the folder the path names (links on the way followed); a folder a
// program has open without sharing it for writing is opened for reading
// alone.
HANDLE OpenFolderPath(const std::wstring& path) {
    HANDLE handle = CreateFileW(path.c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        handle =
            CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                        kFolderShare, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    }
    return handle;
}

std::error_code RefuseUnlessFolder(HANDLE handle) {
    const std::optional<EntryInfo> info = EntryInfoOf(handle);
    if (!info) {
        return LastWin32Error();
    }
    if (info->kind == EntryKind::Link) {
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    }
    if (info->kind != EntryKind::Folder) {
        return std::make_error_code(std::errc::not_a_directory);
    }
    return {};
}

// True when the stale copy is old enough and no move in progress holds it;
// it is then removed through the handle that was checked.
bool RemoveIfStale(HANDLE folder, const std::wstring& name, std::chrono::seconds minAge) {
    bool created = false;
    std::error_code ec;
    Win32Handle copy(OpenInFolder(folder, name,
                                  DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                                  FILE_OPEN, FILE_NON_DIRECTORY_FILE, created, ec));
    if (!copy.IsValid()) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const std::optional<EntryInfo> entry = EntryInfoOf(copy.Get());
    if (!entry || entry->kind != EntryKind::RegularFile ||
        !GetFileInformationByHandle(copy.Get(), &info)) {
        return false;
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    const std::uint64_t age = ticks(now) - ticks(info.ftLastWriteTime);
    if (ticks(now) < ticks(info.ftLastWriteTime) ||
        age < static_cast<std::uint64_t>(minAge.count()) * kTicksPerSecond) {
        return false;
    }
    return DeleteOpenedFile(copy.Get(), info.dwFileAttributes);
}

} // namespace

void CFolder::Close() {
    if (IsOpen()) {
        CloseHandle(AsHandle(std::exchange(m_handle, -1)));
    }
}

std::error_code CFolder::Open(const std::filesystem::path& path, bool create, bool& created) {
    Close();
    created = false;
    const std::wstring name = SystemPath(path);
    HANDLE handle = OpenFolderPath(name);
    if (handle == INVALID_HANDLE_VALUE && create && (GetLastError() == ERROR_FILE_NOT_FOUND)) {
        if (CreateDirectoryW(name.c_str(), nullptr)) {
            created = true;
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return LastWin32Error();
        }
        handle = OpenFolderPath(name);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return LastWin32Error();
    }
    // The path is the user's choice, so a link naming the folder is followed;
    // what is opened must still be a folder.
    if (auto ec = RefuseUnlessFolder(handle)) {
        CloseHandle(handle);
        return ec;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    return {};
}

std::error_code CFolder::OpenChild(NativeView name, bool create, bool& created, CFolder& child,
                                   bool /*likelyMissing*/) const {
    created = false;
    if (!IsNameAcceptable(name)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // One call opens the folder or makes it; the system tells which.
    std::error_code ec;
    HANDLE handle = OpenInFolder(AsHandle(m_handle), name, kFolderAccess, kFolderShare,
                                 create ? FILE_OPEN_IF : FILE_OPEN,
                                 FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, created, ec);
    if (handle == INVALID_HANDLE_VALUE) {
        return ec;
    }
    // Opened as the entry itself: a link or a file at the name is refused,
    // never entered.
    if (auto refused = RefuseUnlessFolder(handle)) {
        CloseHandle(handle);
        return refused;
    }
    child = CFolder(reinterpret_cast<std::intptr_t>(handle));
    return {};
}

std::optional<FileIdentity> CFolder::Identity() const {
    const std::optional<EntryInfo> info = EntryInfoOf(AsHandle(m_handle));
    if (!info) {
        return std::nullopt;
    }
    return info->identity;
}

std::optional<EntryInfo> CFolder::Inspect(NativeView name) const {
    if (name.empty()) {
        return std::nullopt;
    }
    bool created = false;
    std::error_code ec;
    Win32Handle entry(OpenInFolder(AsHandle(m_handle), name, FILE_READ_ATTRIBUTES, kAnyShare,
                                   FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT, created, ec));
    if (!entry.IsValid()) {
        return std::nullopt;
    }
    return EntryInfoOf(entry.Get());
}

// The system's copy across volumes reads the bytes itself, so no
// fingerprint is taken on the way.
std::error_code CFolder::MoveInto(const NativeText& from, NativeView name, FileStamp* placed,
                                  std::optional<std::uint64_t>* /*fingerprint*/,
                                  const VolumeTraits* /*volume*/,
                                  std::unique_ptr<CUnsettledCopy>* /*unsettled*/) const {
    if (!IsNameAcceptable(name)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // Opened for the rename itself, shared as the system's own move does: a
    // program that holds the file without letting it be renamed keeps it.
    Win32Handle source(CreateFileW(
        SystemPath(from).c_str(), DELETE | FILE_READ_ATTRIBUTES, kAnyShare, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!source.IsValid()) {
        return LastWin32Error();
    }
    const std::optional<EntryInfo> info = EntryInfoOf(source.Get());
    if (!info) {
        return LastWin32Error();
    }
    if (info->kind != EntryKind::RegularFile) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    const std::error_code ec = RenameIntoFolder(source.Get(), AsHandle(m_handle), name);
    if (ec != std::errc::cross_device_link) {
        if (!ec && placed != nullptr) {
            if (const auto stamp = StampOfOpened(source.Get())) {
                *placed = *stamp;
            }
        }
        return ec;
    }
    source.Reset();
    const std::error_code copied =
        CopyThenRemoveSource(std::filesystem::path(from), AsHandle(m_handle), name);
    if (!copied && placed != nullptr) {
        bool created = false;
        std::error_code openError;
        Win32Handle copy(OpenInFolder(AsHandle(m_handle), name, FILE_READ_ATTRIBUTES, kAnyShare,
                                      FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT, created, openError));
        if (copy.IsValid()) {
            if (const auto stamp = StampOfOpened(copy.Get())) {
                *placed = *stamp;
            }
        }
    }
    return copied;
}

int CFolder::RemoveAbandonedCopies() const {
    const std::optional<std::wstring> folder = PathOfHandle(AsHandle(m_handle));
    if (!folder) {
        return 0;
    }
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileExW((*folder + L"\\.tunebrisk-*.part").c_str(), FindExInfoBasic,
                                   &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int removed = 0;
    do {
        if (IsPrivateCopyName(data.cFileName) &&
            RemoveIfStale(AsHandle(m_handle), data.cFileName, kStaleCopyAge)) {
            ++removed;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return removed;
}

} // namespace platform
