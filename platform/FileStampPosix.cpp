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
    const EntryInfo entry = ToEntryInfo(info);
    FileStamp stamp;
    stamp.kind = entry.kind;
    stamp.identity = entry.identity;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                     static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return stamp;
}

std::error_code RemoveRegularFile(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return {errno, std::generic_category()};
    }
    if (!S_ISREG(info.st_mode)) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    if (unlink(path.c_str()) != 0) {
        return {errno, std::generic_category()};
    }
    return {};
}

} // namespace platform
