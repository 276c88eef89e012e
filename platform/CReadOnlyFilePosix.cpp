#include "platform/CReadOnlyFile.h"
#include "platform/EntryInfoPosix.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

CReadOnlyFile::~CReadOnlyFile() {
    if (IsOpen()) {
        ::close(static_cast<int>(m_handle));
    }
}

bool CReadOnlyFile::Open(const std::filesystem::path& path) {
    if (IsOpen()) {
        ::close(static_cast<int>(std::exchange(m_handle, -1)));
    }
    // Without O_NONBLOCK the open of a pipe waits for a writer; with it the
    // open returns at once, and every read at an offset then fails on a pipe,
    // a terminal or a folder. On a regular file the flag changes nothing. No
    // look at the kind is needed on top: a tag is read from many thousands of
    // files, and each system call counts.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Reading a tag is not listening to the music, so the access time is
    // left as it was where the system lets the file's owner (or root) ask
    // for that; it also spares writing the file's record for every tag read.
    // Once a file of another owner refuses, the process stops asking.
    static std::atomic<bool> keepAccessTime{true};
    if (keepAccessTime.load(std::memory_order_relaxed)) {
        m_handle = ::open(path.c_str(), kFlags | O_NOATIME);
        if (IsOpen() || errno != EPERM) {
            return IsOpen();
        }
        keepAccessTime.store(false, std::memory_order_relaxed);
    }
    m_handle = ::open(path.c_str(), kFlags);
    return IsOpen();
}

std::optional<std::size_t> CReadOnlyFile::ReadAt(std::uint64_t offset,
                                                 std::span<std::uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = ::pread(static_cast<int>(m_handle), data.data() + done,
                                    data.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::optional<std::uint64_t> CReadOnlyFile::Size() const {
    struct stat info {};
    if (::fstat(static_cast<int>(m_handle), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<FileStamp> CReadOnlyFile::Stamp() const {
    struct stat info {};
    if (!IsOpen() || ::fstat(static_cast<int>(m_handle), &info) != 0) {
        return std::nullopt;
    }
    return ToFileStamp(info);
}

} // namespace platform
