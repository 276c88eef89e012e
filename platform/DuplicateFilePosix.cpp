/*
 * Deletes a file once it is shown to be a second copy of another one. Both are opened without
 * following a final link, the file is claimed, and the two stats are compared before the bytes, so
 * most mismatches cost no reading. The same descriptor and stat then go to RemoveCheckedSource,
 * which deletes the name only if it still stands for the file compared here.
 */
#include "platform/DuplicateFile.h"
#include "platform/FileCopyPosix.h"
#include "platform/FileLockPosix.h"
#include "platform/UniqueFdPosix.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::size_t kBlock = 1 << 16;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::error_code NoCopy() {
    return std::make_error_code(std::errc::invalid_argument);
}

// Reads up to size bytes at the offset; fewer only at the end of the file.
ssize_t ReadAt(int fd, char* data, std::size_t size, off_t offset) {
    std::size_t got = 0;
    // One pread may deliver less than asked, so the loop fills the block; SameBytes relies on this
    // to keep both files' blocks aligned.
    while (got < size) {
        const ssize_t done = pread(fd, data + got, size - got, offset + static_cast<off_t>(got));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            return -1;
        }
        if (done == 0) {
            break;
        }
        got += static_cast<std::size_t>(done);
    }
    return static_cast<ssize_t>(got);
}

bool SameBytes(int a, int b, off_t size) {
    std::array<char, kBlock> left{};
    std::array<char, kBlock> right{};
    // For 100000 bytes the blocks are 65536 and 34464. A file that shrank meanwhile gives 0 and
    // ends the loop as a mismatch; size 0 is equal without a read.
    for (off_t offset = 0; offset < size;) {
        const ssize_t got = ReadAt(a, left.data(), left.size(), offset);
        const ssize_t other = ReadAt(b, right.data(), right.size(), offset);
        if (got <= 0 || got != other ||
            std::memcmp(left.data(), right.data(), static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        offset += got;
    }
    return true;
}

bool IsCopy(const struct stat& file, const struct stat& original) {
    return S_ISREG(file.st_mode) && S_ISREG(original.st_mode) &&
           (file.st_dev != original.st_dev || file.st_ino != original.st_ino) &&
           file.st_size == original.st_size && file.st_mtim.tv_sec == original.st_mtim.tv_sec &&
           file.st_mtim.tv_nsec == original.st_mtim.tv_nsec;
}

int OpenForReading(int folder, const char* name) {
    // O_NONBLOCK keeps a FIFO from stalling the open until a writer comes; IsCopy then turns it
    // down as not regular. A link fails with ELOOP, which the caller reports as no copy.
    return openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

std::error_code RemoveDuplicate(const std::filesystem::path& path,
                                const std::filesystem::path& original) {
    std::filesystem::path folderPath = path.parent_path();
    // A bare file name has no parent path, and opening an empty path would fail.
    if (folderPath.empty()) {
        folderPath = ".";
    }
    const std::string name = path.filename().native();
    const UniqueFd folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) {
        return LastError();
    }
    const UniqueFd file(OpenForReading(folder.Get(), name.c_str()));
    const UniqueFd twin(OpenForReading(AT_FDCWD, original.c_str()));
    if (!file.IsOpen() || !twin.IsOpen()) {
        return errno == ELOOP ? NoCopy() : LastError();
    }
    if (!ClaimForReading(file.Get())) {
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    // Taken after the claim and before the bytes are read, so a change of size or time during the
    // comparison shows up in RemoveCheckedSource.
    struct stat info {};
    struct stat twinInfo {};
    if (fstat(file.Get(), &info) != 0 || fstat(twin.Get(), &twinInfo) != 0) {
        return LastError();
    }
    if (!IsCopy(info, twinInfo) || !SameBytes(file.Get(), twin.Get(), info.st_size)) {
        return NoCopy();
    }
    // Not read afterwards: a file that was written back also returns device_or_resource_busy.
    bool restored = false;
    return RemoveCheckedSource(folder.Get(), name.c_str(), file.Get(), info, restored);
}

} // namespace platform
