/*
 * Extends a file in whole chunks, writes to it through one shared mapping and cuts it back to its
 * real length at the end. Create and Open pass their descriptor to Adopt, which keeps it only once
 * it is locked and known to be a regular file. StartAt may then set the end before anything is
 * mapped, and Append calls Grow whenever m_used would pass m_mapped. Close runs Finish first,
 * since the cut to m_used needs the descriptor.
 */
#include "platform/CMappedAppendFile.h"
#include "platform/FileLockPosix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::uint64_t kChunk = 1 << 20;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// Reserves the blocks, so that writing through the mapping cannot meet a
// full disk; a filesystem that cannot reserve is only grown.
bool Extend(int fd, std::uint64_t from, std::uint64_t to) {
    // posix_fallocate returns its error number instead of setting errno, so the result itself is
    // tested. Grow asks only when the file is too short, so the length is never zero.
    const int reserved =
        posix_fallocate(fd, static_cast<off_t>(from), static_cast<off_t>(to - from));
    if (reserved == 0) {
        return true;
    }
    if (reserved != EOPNOTSUPP && reserved != EINVAL) {
        return false;
    }
    return ftruncate(fd, static_cast<off_t>(to)) == 0;
}

} // namespace

// A file held by another handle is let go at once: its writer is at work.
std::error_code CMappedAppendFile::Adopt(std::intptr_t handle) {
    const int fd = static_cast<int>(handle);
    if (!LockForWriting(fd)) {
        // The error is taken before close, which may change errno.
        const std::error_code ec = errno == EAGAIN || errno == EACCES
                                       ? std::make_error_code(std::errc::device_or_resource_busy)
                                       : LastError();
        ::close(fd);
        return ec;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::error_code ec =
            errno != 0 ? LastError() : std::make_error_code(std::errc::invalid_argument);
        ::close(fd);
        return ec;
    }
    // Set only after the checks, so a failure leaves the object closed. With m_used at the full
    // size, a Close without StartAt cuts nothing off.
    m_handle = fd;
    m_used = static_cast<std::uint64_t>(info.st_size);
    return {};
}

std::error_code CMappedAppendFile::Create(const std::filesystem::path& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return LastError();
    }
    return Adopt(fd);
}

std::error_code CMappedAppendFile::Open(const std::filesystem::path& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return LastError();
    }
    return Adopt(fd);
}

std::error_code CMappedAppendFile::StartAt(std::uint64_t usedLength) {
    // Refused once a view exists: cutting the file under it would leave mapped pages past the end,
    // where an access faults.
    if (!IsOpen() || m_view != nullptr) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    struct stat info {};
    const int fd = static_cast<int>(m_handle);
    if (fstat(fd, &info) != 0) {
        return LastError();
    }
    if (static_cast<std::uint64_t>(info.st_size) < usedLength) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // The old tail is dropped here, so the space Grow adds later reads as zeros and not as earlier
    // bytes.
    if (ftruncate(fd, static_cast<off_t>(usedLength)) != 0) {
        return LastError();
    }
    m_used = usedLength;
    return {};
}

void CMappedAppendFile::Unmap() {
    if (m_view != nullptr) {
        munmap(m_view, m_mapped);
        m_view = nullptr;
    }
    m_mapped = 0;
}

// The whole file is mapped again at its new size: a record then never
// straddles two mappings.
bool CMappedAppendFile::Grow(std::uint64_t needed) {
    // Rounds up to whole chunks of 1048576 bytes: needed 1048577 gives 2097152, while exactly
    // 1048576 stays as it is.
    const std::uint64_t size = (needed + kChunk - 1) / kChunk * kChunk;
    const int fd = static_cast<int>(m_handle);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return false;
    }
    const auto current = static_cast<std::uint64_t>(info.st_size);
    if (current < size && !Extend(fd, current, size)) {
        return false;
    }
    // If mmap fails after this, there is no view and m_mapped is 0; m_used is untouched, so a
    // later Append tries to grow again.
    Unmap();
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        return false;
    }
    m_view = static_cast<char*>(view);
    m_mapped = size;
    return true;
}

// The descriptor alone is enough: the system writes the pages written
// through the mapping as well, so the view is not touched here.
std::error_code CMappedAppendFile::SyncData() {
    if (!IsOpen()) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    if (fdatasync(static_cast<int>(m_handle)) != 0) {
        return LastError();
    }
    return {};
}

std::error_code CMappedAppendFile::Finish() {
    if (!IsOpen()) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    const int fd = static_cast<int>(m_handle);
    std::error_code ec;
    // The first error is the one returned, but the later steps still run, so the cut is tried even
    // after a failed flush.
    if (m_view != nullptr && msync(m_view, m_mapped, MS_SYNC) != 0) {
        ec = LastError();
    }
    Unmap();
    if (ftruncate(fd, static_cast<off_t>(m_used)) != 0 && !ec) {
        ec = LastError();
    }
    if (fsync(fd) != 0 && !ec) {
        ec = LastError();
    }
    return ec;
}

std::error_code CMappedAppendFile::Close() {
    if (!IsOpen()) {
        return {};
    }
    const std::error_code ec = Finish();
    ::close(static_cast<int>(m_handle));
    m_handle = -1;
    m_used = 0;
    return ec;
}

} // namespace platform
