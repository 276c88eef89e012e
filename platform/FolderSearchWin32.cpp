#include "platform/FolderSearch.h"
#include "platform/Win32Error.h"
#include "platform/Win32Path.h"

#include <algorithm>
#include <memory>
#include <windows.h>

namespace platform {
namespace {

struct FindCloser {
    void operator()(HANDLE handle) const { FindClose(handle); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// A reparse point that names another place (a symbolic link, a junction, a
// mount point) is reported as a link and never as a folder, so that no scan
// goes through it. Other reparse points, such as files kept in the cloud
// until opened or deduplicated files, are the user's own files and folders.
FolderEntry MakeEntry(const WIN32_FIND_DATAW& data) {
    FolderEntry entry{data.cFileName};
    const DWORD attributes = data.dwFileAttributes;
    // The search gives the reparse tag in dwReserved0.
    entry.isSymlink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                      IsReparseTagNameSurrogate(data.dwReserved0);
    entry.isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !entry.isSymlink;
    entry.isRegular =
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 && !entry.isSymlink;
    entry.isHidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    entry.isSystem = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    return entry;
}

// NTFS keeps its entries in the order of their upper-cased names, which is
// what Explorer and a search on such a volume give. Other volumes and Wine
// give other orders, so the list is put in that order everywhere; names that
// differ only in case (possible on a case-sensitive folder) keep a fixed
// order among themselves.
bool ComesFirst(const FolderEntry& a, const FolderEntry& b) {
    const int ignoringCase =
        CompareStringOrdinal(a.name.c_str(), static_cast<int>(a.name.size()), b.name.c_str(),
                             static_cast<int>(b.name.size()), TRUE);
    if (ignoringCase != CSTR_EQUAL) {
        return ignoringCase == CSTR_LESS_THAN;
    }
    return a.name < b.name;
}

// The search's own error does not tell a missing folder from a file given as
// a folder or from an empty drive root, which has no "." and "..".
std::error_code WhyNoSearch(const std::filesystem::path& folder, DWORD code) {
    const DWORD attributes = GetFileAttributesW(SystemPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Win32Error(code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return std::make_error_code(std::errc::not_a_directory);
    }
    return code == ERROR_FILE_NOT_FOUND ? std::error_code{} : Win32Error(code);
}

} // namespace

std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder, std::error_code& ec) {
    ec.clear();
    WIN32_FIND_DATAW data{};
    // Basic information leaves out the short 8.3 names, and the large fetch
    // asks for many entries per call; both make a big folder cheaper.
    FindHandle find(FindFirstFileExW(SystemSearchPattern(folder).c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (find.get() == INVALID_HANDLE_VALUE) {
        find.release();
        ec = WhyNoSearch(folder, GetLastError());
        return {};
    }
    std::vector<FolderEntry> entries;
    do {
        if (!IsDotEntry(data.cFileName)) {
            entries.push_back(MakeEntry(data));
        }
    } while (FindNextFileW(find.get(), &data));
    if (const DWORD code = GetLastError(); code != ERROR_NO_MORE_FILES) {
        ec = Win32Error(code);
        return {};
    }
    std::sort(entries.begin(), entries.end(), ComesFirst);
    return entries;
}

} // namespace platform
