#include "platform/CFolder.h"
#include "platform/FileSystem.h"
#include "platform/Win32Error.h"
#include "platform/Win32File.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Path.h"
#include "platform/WindowsNames.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <string>
#include <string_view>
#include <windows.h>

namespace platform {
namespace {

constexpr DWORD kAnyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD AttributesOf(const std::filesystem::path& path) {
    return GetFileAttributesW(SystemPath(path).c_str());
}

// A trailing separator would make the system look through a link named by
// the last part; a drive root such as "D:\" keeps its own.
std::filesystem::path WithoutTrailingSeparators(const std::filesystem::path& path) {
    std::wstring text = path.native();
    while (text.size() > 1 && (text.back() == L'\\' || text.back() == L'/') &&
           text[text.size() - 2] != L':') {
        text.pop_back();
    }
    return std::filesystem::path(text);
}

std::optional<EntryInfo> Inspect(const std::filesystem::path& path, DWORD flags) {
    Win32Handle handle(CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES, kAnyShare,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                                   nullptr));
    if (!handle.IsValid()) {
        return std::nullopt;
    }
    return EntryInfoOf(handle.Get());
}

} // namespace

std::optional<EntryInfo> InspectEntry(const std::filesystem::path& path) {
    return Inspect(path, FILE_FLAG_OPEN_REPARSE_POINT);
}

std::optional<EntryInfo> InspectTarget(const std::filesystem::path& path) {
    return Inspect(path, 0);
}

// The attributes of the named entry itself, also of a link whose target is
// gone. A name with "*" or "?" is refused by the system, so nothing is matched
// as a pattern.
bool PathExists(const std::filesystem::path& path) {
    return AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool CreateOneFolder(const std::filesystem::path& path) {
    return CreateDirectoryW(SystemPath(path).c_str(), nullptr) != 0;
}

// RemoveDirectoryW would remove a link to a folder or a junction as if it
// were an empty folder, so those are refused first.
bool RemoveEmptyFolder(const std::filesystem::path& path) {
    const std::filesystem::path folder = WithoutTrailingSeparators(path);
    const DWORD attributes = AttributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return false;
    }
    return RemoveDirectoryW(SystemPath(folder).c_str()) != 0;
}

// The folder's access list decides, which asking for the rights to add and
// remove names tells; a read-only volume refuses them too.
bool CanChangeFolder(const std::filesystem::path& folder) {
    Win32Handle handle(CreateFileW(
        SystemPath(folder).c_str(), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD,
        kAnyShare, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsValid()) {
        return false;
    }
    DWORD flags = 0;
    if (GetVolumeInformationByHandleW(handle.Get(), nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                      0) &&
        (flags & FILE_READ_ONLY_VOLUME) != 0) {
        return false;
    }
    return true;
}

// What Windows and its programs take as one name; the rule is shared with
// the other system, which keeps to it on volumes of Windows filesystems.
bool IsNameAcceptable(NativeView name) {
    return IsWindowsName(name);
}

// Windows hides by an attribute, never by the name.
bool LeadingDotHidesName() {
    return false;
}

// Windows sets no small limit on open handles.
std::size_t RaiseOpenFileLimit() {
    return static_cast<std::size_t>(1) << 16;
}

} // namespace platform
