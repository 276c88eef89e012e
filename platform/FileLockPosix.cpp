/*
 * Locks whole files through fcntl's open file description commands, so a lock belongs to one open
 * of the file and not to the process. Taking and probing share one form of request and neither
 * waits: a conflict shows at once. CFileLock keeps the descriptor whose open owns the lock, and
 * closing it gives the lock back.
 */
#include "platform/FileLockPosix.h"

#include "platform/FileLock.h"
#include "platform/UniqueFdPosix.h"

#include <cerrno>
#include <fcntl.h>
#include <utility>

namespace platform {
namespace {

// The braces also zero l_pid, which the F_OFD commands require. A length of 0 reaches to the end
// of the file, however far it grows.
struct flock WholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

bool SetLock(int fd, short type) {
    struct flock lock = WholeFile(type);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when another open holds a lock that an exclusive one would meet;
// locks of this very open never count.
bool OtherHolds(int fd) {
    // Asked as a writer, the system reports shared locks as well as exclusive ones. A query that
    // fails counts as held.
    struct flock lock = WholeFile(F_WRLCK);
    return fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

std::error_code LastError() {
    return {errno, std::generic_category()};
}

} // namespace

bool LockForWriting(int fd) {
    return SetLock(fd, F_WRLCK);
}

bool ClaimForReading(int fd) {
    if (!SetLock(fd, F_RDLCK)) {
        return false;
    }
    if (OtherHolds(fd)) {
        // The caller's descriptor stays open, so without this the shared lock would go on turning
        // other runs away.
        SetLock(fd, F_UNLCK);
        return false;
    }
    return true;
}

bool LockOpenFile(std::intptr_t handle) {
    return LockForWriting(static_cast<int>(handle));
}

bool IsFileLocked(const std::filesystem::path& path) {
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return fd.IsOpen() && OtherHolds(fd.Get());
}

CFileLock::~CFileLock() {
    Release();
}

CFileLock::CFileLock(CFileLock&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

CFileLock& CFileLock::operator=(CFileLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

std::error_code CFileLock::Acquire(const std::filesystem::path& path) {
    // A lock held before is given up even when the new open then fails.
    Release();
    UniqueFd fd(open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return LastError();
    }
    if (!LockForWriting(fd.Get())) {
        return errno == EAGAIN || errno == EACCES
                   ? std::make_error_code(std::errc::device_or_resource_busy)
                   : LastError();
    }
    m_handle = fd.Release();
    return {};
}

void CFileLock::Release() {
    if (m_handle != -1) {
        close(static_cast<int>(std::exchange(m_handle, -1)));
    }
}

} // namespace platform
