/*
 * Implements the private file with POSIX descriptors and flock locks. CreatePrivate insists on a
 * new file; when the name is taken it tries to clear a stale file of the same user, creates once
 * more, then locks the result and checks that the path still names it. The other methods work on
 * the descriptor in m_handle, where -1 means closed, and report failures as error codes.
 */
#include "platform/CFile.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// O_EXCL makes open fail with EEXIST when anything is at the path, so an existing file is never
// reused. O_CLOEXEC keeps the descriptor, and the lock tied to it, out of programs started through
// exec.
constexpr int kCreateFlags = O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC;
constexpr mode_t kPrivateMode = 0600;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

bool SameFile(const struct stat& a, const struct stat& b) {
    // Inode numbers are unique only within one device, so both fields have to match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Decides about an entry already at the path. Only a regular file of ours
// that no running instance holds is removed; anything else stays untouched.
std::error_code ClearStaleFile(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? std::error_code{} : LastError();
    }
    if (S_ISLNK(info.st_mode)) {
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    }
    if (!S_ISREG(info.st_mode)) {
        return std::make_error_code(std::errc::file_exists);
    }
    if (info.st_uid != geteuid()) {
        return std::make_error_code(std::errc::operation_not_permitted);
    }
    // O_NONBLOCK keeps open from hanging should the entry have become a pipe since lstat.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return LastError();
    }
    std::error_code ec;
    struct stat opened {};
    // The entry can be swapped between lstat and open. Matching the two shows that the type and
    // owner checks above hold for the file now open.
    if (fstat(fd, &opened) != 0 || !SameFile(opened, info)) {
        ec = std::make_error_code(std::errc::file_exists);
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ec = errno == EWOULDBLOCK ? std::make_error_code(std::errc::device_or_resource_busy)
                                  : LastError();
    } else if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        ec = LastError();
    }
    // Closing also releases the lock, so it comes after the unlink.
    close(fd);
    return ec;
}

// Locks the new file and makes sure the path still names it: another
// instance that cleared the path at the same moment would otherwise leave
// this one holding a file without a name.
std::error_code LockCreated(int fd, const std::filesystem::path& path) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? std::make_error_code(std::errc::device_or_resource_busy)
                                    : LastError();
    }
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) != 0) {
        return LastError();
    }
    if (lstat(path.c_str(), &named) != 0 || !SameFile(opened, named)) {
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    return {};
}

} // namespace

std::error_code CFile::CreatePrivate(const std::filesystem::path& path) {
    Close();
    int fd = open(path.c_str(), kCreateFlags, kPrivateMode);
    if (fd < 0 && errno == EEXIST) {
        if (auto ec = ClearStaleFile(path)) {
            return ec;
        }
        // Tried only once more: if another process takes the name in between, its EEXIST goes back
        // to the caller.
        fd = open(path.c_str(), kCreateFlags, kPrivateMode);
    }
    if (fd < 0) {
        return LastError();
    }
    if (auto ec = LockCreated(fd, path)) {
        // The file is not unlinked here, because the path may by now name another instance's file.
        close(fd);
        return ec;
    }
    m_handle = fd;
    return {};
}

bool CFile::IsOpen() const {
    return m_handle >= 0;
}

std::error_code CFile::Write(std::span<const std::byte> data) {
    if (!IsOpen()) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    const auto fd = static_cast<int>(m_handle);
    // write may take only part of the data: if 6 of 10 bytes go out, the next round sends the last
    // 4. Empty data succeeds without a system call.
    while (!data.empty()) {
        const ssize_t done = write(fd, data.data(), data.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        // Without progress the loop would never end, so zero bytes written is reported as a full
        // device.
        if (done == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        data = data.subspan(static_cast<std::size_t>(done));
    }
    return {};
}

// Each Write already hands its bytes to the system, and the file is
// temporary, so there is nothing more to do than check the file is open.
std::error_code CFile::Flush() {
    return IsOpen() ? std::error_code{} : std::make_error_code(std::errc::bad_file_descriptor);
}

std::error_code CFile::Seek(std::uint64_t position) {
    if (!IsOpen()) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    // off_t is signed, and a larger position would not survive the cast below.
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (lseek(static_cast<int>(m_handle), static_cast<off_t>(position), SEEK_SET) < 0) {
        return LastError();
    }
    return {};
}

std::size_t CFile::Read(std::span<std::byte> data, std::error_code& ec) {
    ec.clear();
    if (!IsOpen()) {
        ec = std::make_error_code(std::errc::bad_file_descriptor);
        return 0;
    }
    for (;;) {
        const ssize_t got = read(static_cast<int>(m_handle), data.data(), data.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // Only an interrupted read is repeated; a short one is returned as it is.
        if (errno != EINTR) {
            ec = LastError();
            return 0;
        }
    }
}

std::uint64_t CFile::GetLength(std::error_code& ec) const {
    ec.clear();
    struct stat info {};
    if (!IsOpen()) {
        ec = std::make_error_code(std::errc::bad_file_descriptor);
        return 0;
    }
    if (fstat(static_cast<int>(m_handle), &info) != 0) {
        ec = LastError();
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

void CFile::Close() {
    if (IsOpen()) {
        // The member is set to -1 as the descriptor is taken out, so a second Close does nothing.
        close(static_cast<int>(std::exchange(m_handle, -1)));
    }
}

std::error_code CFile::RemoveAndClose(const std::filesystem::path& path) {
    if (!IsOpen()) {
        // With no open file there is nothing to compare the path with, so it is removed by name
        // alone.
        return Remove(path);
    }
    std::error_code ec;
    struct stat opened {};
    struct stat named {};
    if (fstat(static_cast<int>(m_handle), &opened) != 0) {
        ec = LastError();
    } else if (lstat(path.c_str(), &named) != 0) {
        // A name that is already gone counts as success.
        ec = errno == ENOENT ? std::error_code{} : LastError();
    } else if (SameFile(opened, named) && unlink(path.c_str()) != 0 && errno != ENOENT) {
        ec = LastError();
    }
    Close();
    return ec;
}

std::error_code CFile::Remove(const std::filesystem::path& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        return LastError();
    }
    return {};
}

} // namespace platform
