/*
 * Reads a file's stamp and removes a file by its path, in both cases looking at the entry itself
 * with lstat.
 */
#include "platform/EntryInfoPosix.h"
#include "platform/FileStamp.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return ToFileStamp(info);
}

std::error_code RemoveRegularFile(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return {errno, std::generic_category()};
    }
    // Checked first so that a link, which unlink would remove as readily as a file, is refused and
    // stays.
    if (!S_ISREG(info.st_mode)) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    if (unlink(path.c_str()) != 0) {
        return {errno, std::generic_category()};
    }
    return {};
}

} // namespace platform
