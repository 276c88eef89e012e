#include "platform/FileCopyPosix.h"
#include "platform/FileSystem.h"
#include "platform/RenameNoReplacePosix.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool PathExists(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool CreateOneFolder(const std::filesystem::path& path) {
    return mkdir(path.c_str(), 0777) == 0;
}

bool RemoveEmptyFolder(const std::filesystem::path& path) {
    // A trailing slash would make the system resolve a link named by the last
    // component, so it is cut off; rmdir then refuses a link to a folder.
    std::string name = path.native();
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    return rmdir(name.c_str()) == 0;
}

std::error_code MoveFileNoReplace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
    std::error_code ec = RenameNoReplace(from, to);
    if (ec != std::errc::cross_device_link) {
        return ec;
    }
    return CopyThenRemoveSource(from, to);
}

} // namespace platform
