#include "platform/FileCopyPosix.h"

#include "platform/RenameNoReplacePosix.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr const char* kTempPattern = ".tunebrisk-XXXXXX.part";
constexpr int kTempSuffixLength = 5; // ".part"
constexpr std::size_t kCopyBlock = 1 << 20;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Removes the temporary copy unless it has been renamed into place.
class TempFileGuard {
public:
    explicit TempFileGuard(std::string path) : m_path(std::move(path)) {}
    ~TempFileGuard() {
        if (!m_released) {
            unlink(m_path.c_str());
        }
    }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    const std::string& Path() const { return m_path; }
    void Release() { m_released = true; }

private:
    std::string m_path;
    bool m_released = false;
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::error_code WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return {};
}

std::error_code CopyData(int in, int out) {
    std::vector<char> buffer(kCopyBlock);
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got == 0) {
            return {};
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        if (auto ec = WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) {
            return ec;
        }
    }
}

// Copies the data, keeps the times and the permission bits, puts the copy on
// disk and checks that it is as long as the source, which must not have
// changed meanwhile.
std::error_code FillCopy(int in, const struct stat& source, int out) {
    if (auto ec = CopyData(in, out)) {
        return ec;
    }
    const std::array<timespec, 2> times{source.st_atim, source.st_mtim};
    if (fchmod(out, source.st_mode & 0777) != 0 || futimens(out, times.data()) != 0 ||
        fsync(out) != 0) {
        return LastError();
    }
    struct stat copied {};
    struct stat again {};
    if (fstat(out, &copied) != 0 || fstat(in, &again) != 0) {
        return LastError();
    }
    if (copied.st_size != source.st_size || again.st_size != source.st_size ||
        again.st_mtim.tv_sec != source.st_mtim.tv_sec ||
        again.st_mtim.tv_nsec != source.st_mtim.tv_nsec) {
        return std::make_error_code(std::errc::io_error);
    }
    return {};
}

// Puts the new name on disk before the old one goes; a failure here only
// weakens that and is not worth giving up the move for.
void SyncFolder(const std::filesystem::path& folder) {
    UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        fsync(dir.Get());
    }
}

// The copy is in place under its final name; the source is removed only
// when it is still the file that was copied. Otherwise the copy is taken
// back, so that the file is never there twice after a failed move.
std::error_code RemoveSource(const std::filesystem::path& from, const struct stat& source,
                             const std::filesystem::path& to, const struct stat& copy) {
    struct stat now {};
    std::error_code ec;
    if (lstat(from.c_str(), &now) != 0) {
        ec = LastError();
    } else if (!SameFile(now, source)) {
        ec = std::make_error_code(std::errc::io_error);
    } else if (unlink(from.c_str()) != 0) {
        ec = LastError();
    }
    if (ec) {
        struct stat placed {};
        if (lstat(to.c_str(), &placed) == 0 && SameFile(placed, copy)) {
            unlink(to.c_str());
        }
    }
    return ec;
}

} // namespace

std::error_code CopyThenRemoveSource(const std::filesystem::path& from,
                                     const std::filesystem::path& to) {
    UniqueFd in(open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat source {};
    if (in.Get() < 0 || fstat(in.Get(), &source) != 0) {
        return LastError();
    }
    if (!S_ISREG(source.st_mode)) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    struct stat existing {};
    if (lstat(to.c_str(), &existing) == 0) {
        return std::make_error_code(std::errc::file_exists);
    }
    std::filesystem::path folder = to.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string pattern = (folder / kTempPattern).native();
    UniqueFd out(mkostemps(pattern.data(), kTempSuffixLength, O_CLOEXEC));
    if (out.Get() < 0) {
        return LastError();
    }
    TempFileGuard temp(pattern);
    struct stat copy {};
    if (auto ec = FillCopy(in.Get(), source, out.Get())) {
        return ec;
    }
    if (fstat(out.Get(), &copy) != 0) {
        return LastError();
    }
    if (auto ec = RenameNoReplace(temp.Path(), to)) {
        return ec;
    }
    temp.Release();
    SyncFolder(folder);
    return RemoveSource(from, source, to, copy);
}

} // namespace platform
