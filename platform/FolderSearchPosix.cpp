#include "platform/FolderSearch.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace platform {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Most file systems give the entry type with the name; only when one does not
// is the entry looked at itself, without following a link.
bool ClassifyEntry(DIR* dir, const dirent& entry, FolderEntry& out) {
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        struct stat info {};
        if (fstatat(dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return false;
        }
        type = S_ISDIR(info.st_mode)   ? DT_DIR
               : S_ISLNK(info.st_mode) ? DT_LNK
               : S_ISREG(info.st_mode) ? DT_REG
                                       : DT_FIFO;
    }
    out.isFolder = type == DT_DIR;
    out.isSymlink = type == DT_LNK;
    out.isRegular = type == DT_REG;
    return true;
}

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder, std::error_code& ec) {
    ec.clear();
    DirHandle dir(opendir(folder.c_str()));
    if (!dir) {
        ec.assign(errno, std::generic_category());
        return {};
    }
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            break;
        }
        if (IsDotEntry(entry->d_name)) {
            continue;
        }
        FolderEntry item{entry->d_name};
        item.isHidden = entry->d_name[0] == '.';
        // An entry that vanished between the listing and the look at it is
        // simply no longer there.
        if (ClassifyEntry(dir.get(), *entry, item)) {
            entries.push_back(std::move(item));
        }
    }
    if (errno != 0) {
        ec.assign(errno, std::generic_category());
        return {};
    }
    // std::string compares as unsigned bytes, which gives the byte order.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace platform
