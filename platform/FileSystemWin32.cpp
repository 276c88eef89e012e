#include "platform/FileCopyWin32.h"
#include "platform/FileSystem.h"
#include "platform/Win32Error.h"
#include "platform/Win32Path.h"

#include <string>
#include <windows.h>

namespace platform {
namespace {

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

} // namespace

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

// Without MOVEFILE_REPLACE_EXISTING the system never replaces an entry, and
// without MOVEFILE_COPY_ALLOWED it refuses a move to another volume, which is
// then done by the verified copy. A name that differs from the source only in
// case names the same file on most volumes and simply renames it.
std::error_code MoveFileNoReplace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
    if (MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), 0)) {
        return {};
    }
    const DWORD code = GetLastError();
    if (code == ERROR_NOT_SAME_DEVICE) {
        return CopyThenRemoveSource(from, to);
    }
    // A folder at the new name gives "access denied"; what the caller needs to
    // know is that the name is taken.
    if (code == ERROR_ACCESS_DENIED && PathExists(to) && PathExists(from)) {
        return std::make_error_code(std::errc::file_exists);
    }
    return Win32Error(code);
}

} // namespace platform
