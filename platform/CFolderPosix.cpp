#include "platform/CFolder.h"
#include "platform/CUnsettledCopyPosix.h"
#include "platform/EntryInfoPosix.h"
#include "platform/FileCopyPosix.h"
#include "platform/FileLockPosix.h"
#include "platform/RenameNoReplacePosix.h"
#include "platform/UniqueFdPosix.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// The look at a file this process has just renamed. The rename looked the
// file up on its way, so the system holds its kind, identity, size and time
// as of that moment; on a share or a filesystem in user space, asking the
// server again would cost a round trip per file for the same answer. Only
// where the driver changes nothing but the name: one that stamps a renamed
// file with the time of the rename (fusefat) leaves the system's copy of the
// time behind. Where the call is missing, an ordinary look.
bool LookAtRenamed(int folder, const char* name, struct stat& info) {
#if defined(STATX_BASIC_STATS) && defined(AT_STATX_DONT_SYNC)
    struct statx seen {};
    const unsigned wanted = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME;
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, wanted, &seen) == 0) {
        if ((seen.stx_mask & wanted) == wanted) {
            info = {};
            info.st_mode = seen.stx_mode;
            info.st_dev = makedev(seen.stx_dev_major, seen.stx_dev_minor);
            info.st_ino = static_cast<ino_t>(seen.stx_ino);
            info.st_size = static_cast<off_t>(seen.stx_size);
            info.st_mtim.tv_sec = seen.stx_mtime.tv_sec;
            info.st_mtim.tv_nsec = seen.stx_mtime.tv_nsec;
            return true;
        }
    } else if (errno == ENOENT || errno == ENOTDIR) {
        return false;
    }
#endif
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Why a name could not be entered as a folder: a link is named as such, and
// so is any other entry that is no folder.
std::error_code ClassifyRefusal(int folder, const char* name, int err) {
    struct stat info {};
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode)) {
            return std::make_error_code(std::errc::too_many_symbolic_link_levels);
        }
        if (!S_ISDIR(info.st_mode)) {
            return std::make_error_code(std::errc::not_a_directory);
        }
    }
    return {err, std::generic_category()};
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// True when no run holds the copy; it is then removed while this process
// holds it. A run that makes a copy checks, once it holds its lock, that the
// name is still its file, so a copy claimed here in the moment between its
// creation and its lock is given up by its run, not lost to it.
bool RemoveIfAbandoned(int folder, const char* name) {
    UniqueFd fd(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.IsOpen() || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (!ClaimForReading(fd.Get())) {
        return false;
    }
    struct stat named {};
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != info.st_dev ||
        named.st_ino != info.st_ino) {
        return false;
    }
    return unlinkat(folder, name, 0) == 0;
}

} // namespace

void CFolder::Close() {
    if (IsOpen()) {
        ::close(static_cast<int>(std::exchange(m_handle, -1)));
    }
}

std::error_code CFolder::Open(const std::filesystem::path& path, bool create, bool& created) {
    Close();
    created = false;
    int fd = ::open(path.c_str(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdir(path.c_str(), 0777) == 0) {
            created = true;
        } else if (errno != EEXIST) {
            return LastError();
        }
        fd = ::open(path.c_str(), kFolderFlags);
    }
    if (fd < 0) {
        return LastError();
    }
    m_handle = fd;
    return {};
}

std::error_code CFolder::OpenChild(NativeView name, bool create, bool& created, CFolder& child,
                                   bool likelyMissing) const {
    created = false;
    const std::string text(name);
    const int folder = static_cast<int>(m_handle);
    if (create && likelyMissing && ::mkdirat(folder, text.c_str(), 0777) == 0) {
        created = true;
    }
    int fd = ::openat(folder, text.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create && !created) {
        if (::mkdirat(folder, text.c_str(), 0777) == 0) {
            created = true;
        } else if (errno != EEXIST) {
            return LastError();
        }
        fd = ::openat(folder, text.c_str(), kFolderFlags | O_NOFOLLOW);
    }
    if (fd < 0) {
        return ClassifyRefusal(folder, text.c_str(), errno);
    }
    child = CFolder(fd);
    return {};
}

std::optional<FileIdentity> CFolder::Identity() const {
    struct stat info {};
    if (::fstat(static_cast<int>(m_handle), &info) != 0) {
        return std::nullopt;
    }
    return ToEntryInfo(info).identity;
}

std::optional<EntryInfo> CFolder::Inspect(NativeView name) const {
    struct stat info {};
    if (::fstatat(static_cast<int>(m_handle), std::string(name).c_str(), &info,
                  AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return ToEntryInfo(info);
}

std::error_code CFolder::MoveInto(const NativeText& from, NativeView name, FileStamp* placed,
                                  std::optional<std::uint64_t>* fingerprint,
                                  const VolumeTraits* volume,
                                  std::unique_ptr<CUnsettledCopy>* unsettled) const {
    const std::string text(name);
    const int folder = static_cast<int>(m_handle);
    const std::error_code ec = RenameNoReplaceAt(AT_FDCWD, from.c_str(), folder, text.c_str());
    if (ec == std::errc::cross_device_link) {
        std::unique_ptr<CUnsettledCopy> copy;
        if (auto copied =
                CopyBeside(std::filesystem::path(from), folder, text.c_str(), volume, copy)) {
            return copied;
        }
        if (unsettled != nullptr) {
            *unsettled = std::move(copy);
            return {};
        }
        std::vector<CUnsettledCopy::Waiting> one;
        one.push_back({std::move(copy), 0});
        CUnsettledCopy::Result result = CUnsettledCopy::SettleAll(std::move(one)).front();
        if (!result.error && placed != nullptr && result.placed) {
            *placed = *result.placed;
        }
        if (!result.error && fingerprint != nullptr) {
            *fingerprint = result.fingerprint;
        }
        return result.error;
    }
    if (ec) {
        return ec;
    }
    // The kind is checked once the name is here, by one look inside this
    // folder rather than a walk along the whole source path: anything but a
    // regular file goes straight back.
    struct stat moved {};
    const bool renameKeepsStamp = volume != nullptr && !volume->renameSetsTime;
    const bool seen = renameKeepsStamp
                          ? LookAtRenamed(folder, text.c_str(), moved)
                          : ::fstatat(folder, text.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0;
    if (seen && S_ISREG(moved.st_mode)) {
        if (placed != nullptr) {
            *placed = ToFileStamp(moved);
        }
        return {};
    }
    RenameNoReplaceAt(folder, text.c_str(), AT_FDCWD, from.c_str());
    return std::make_error_code(std::errc::operation_not_supported);
}

int CFolder::RemoveAbandonedCopies() const {
    // A listing of its own, so the folder handle's position is not moved.
    const int listing = ::openat(static_cast<int>(m_handle), ".", kFolderFlags);
    if (listing < 0) {
        return 0;
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listing));
    if (!dir) {
        ::close(listing);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (IsPrivateCopyName(entry->d_name) &&
            RemoveIfAbandoned(static_cast<int>(m_handle), entry->d_name)) {
            ++removed;
        }
    }
    return removed;
}

} // namespace platform
