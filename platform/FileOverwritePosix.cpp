/*
 * Rewrites an existing file through one descriptor, so the type check, the bytes, the new length
 * and the time all concern the same file even if its name is moved meanwhile. The order matters:
 * the old tail is cut only after the new bytes are in, and the time is set last because writing
 * and cutting change it themselves.
 */
#include "platform/FileOverwrite.h"
#include "platform/UniqueFdPosix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::error_code WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        // A signal that came before any byte was written is no error; the same part is tried
        // again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes sets no errno and would keep the loop turning for ever, so it becomes
        // io_error.
        if (written <= 0) {
            return written < 0 ? LastError() : std::make_error_code(std::errc::io_error);
        }
        done += static_cast<std::size_t>(written);
    }
    return {};
}

} // namespace

std::error_code OverwriteFile(const std::filesystem::path& path, std::string_view bytes,
                              std::optional<std::int64_t> modified) {
    // Non-blocking, so that a pipe planted at the name cannot hold the run.
    const UniqueFd fd(open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsOpen()) {
        // With O_NOFOLLOW a link at the last component makes open fail with ELOOP.
        return errno == ELOOP ? std::make_error_code(std::errc::operation_not_supported)
                              : LastError();
    }
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) {
        return LastError();
    }
    if (!S_ISREG(info.st_mode)) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    if (const std::error_code ec = WriteAll(fd.Get(), bytes)) {
        return ec;
    }
    if (ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0) {
        return LastError();
    }
    if (modified) {
        struct timespec times[2] = {};
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(*modified / 1000000000);
        times[1].tv_nsec = static_cast<long>(*modified % 1000000000);
        // Division rounds toward zero, but tv_nsec must lie in 0 to 999999999. For a time before
        // 1970 such as -1, the parts 0 and -1 become -1 second and 999999999 nanoseconds.
        if (times[1].tv_nsec < 0) {
            times[1].tv_nsec += 1000000000;
            --times[1].tv_sec;
        }
        if (futimens(fd.Get(), times) != 0) {
            return LastError();
        }
    }
    return {};
}

} // namespace platform
