#include "platform/FileCopyPosix.h"

#include "platform/ContentFingerprint.h"
#include "platform/FileLockPosix.h"
#include "platform/RenameNoReplacePosix.h"
#include "platform/UniqueFdPosix.h"
#include "platform/VolumeTraits.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr const char* kCopyPrefix = ".tunebrisk-";
constexpr const char* kCopySuffix = ".part";
constexpr const char* kAsideSuffix = ".aside";
constexpr std::size_t kRandomLetters = 6;
constexpr int kNameAttempts = 100;
constexpr std::size_t kCopyBlock = 1 << 20;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::string RandomName(const char* prefix, const char* suffix) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string name = prefix;
    for (std::size_t i = 0; i < kRandomLetters; ++i) {
        name += kLetters[generator() % (sizeof kLetters - 1)];
    }
    return name + suffix;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Equal times, as far as the volume keeps them: a driver of a volume that
// stores coarse times (2 s on FAT) shows the fine time it was given until
// it reads the file's time back from the volume, so one file's time can
// seem to change by less than that step while nothing happened to it.
bool SameTime(const timespec& a, const timespec& b, std::int64_t step = 1) {
    const std::int64_t apart = Nanoseconds(a) - Nanoseconds(b);
    return apart < step && -apart < step;
}

// Removes the private copy unless it has been renamed into place.
class CopyGuard {
public:
    CopyGuard(int folder, std::string name) : m_folder(folder), m_name(std::move(name)) {}
    ~CopyGuard() {
        if (!m_released) {
            unlinkat(m_folder, m_name.c_str(), 0);
        }
    }
    CopyGuard(const CopyGuard&) = delete;
    CopyGuard& operator=(const CopyGuard&) = delete;
    const std::string& Name() const { return m_name; }
    void Release() { m_released = true; }

private:
    int m_folder;
    std::string m_name;
    bool m_released = false;
};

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

std::error_code CopyData(int in, int out, CContentFingerprint* fingerprint = nullptr) {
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
        if (fingerprint != nullptr) {
            fingerprint->Add(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                             static_cast<std::size_t>(got));
        }
    }
}

// Extended attributes carry access lists and labels. Each is copied where the
// destination volume takes it; one it refuses (no support, no right) is
// passed over, as a same-volume rename would have kept it but a copy cannot.
void CopyExtendedAttributes(int in, int out) {
    const ssize_t listSize = flistxattr(in, nullptr, 0);
    if (listSize <= 0) {
        return;
    }
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t got = flistxattr(in, names.data(), names.size());
    if (got <= 0) {
        return;
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t size = fgetxattr(in, name, nullptr, 0);
        if (size < 0) {
            continue;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t read = fgetxattr(in, name, value.data(), value.size());
        if (read >= 0) {
            fsetxattr(out, name, value.data(), static_cast<std::size_t>(read), 0);
        }
    }
}

// A volume that stores no owner or mode (FAT through its driver in user
// space) answers that it has no such call; that is no reason to fail the
// move, any more than a lack of rights is.
bool CannotKeep(int err) {
    return err == EPERM || err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP;
}

// The mask this process makes new files with. Asking the system for it means
// setting it, which other threads could see, so it is read from the
// process's status where the system offers that.
mode_t ProcessUmask() {
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0) {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
            }
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}

// The mode a copy gets. A volume that keeps no modes shows one made-up mode
// for every file, often 0777; a copy off it gets the mode of a new file
// instead, not an executable bit it never really had.
mode_t CopyMode(const struct stat& source, const VolumeTraits& sourceTraits) {
    if (!sourceTraits.keepsPermissions) {
        return 0666 & ~ProcessUmask();
    }
    return source.st_mode & 07777;
}

// What a same-volume rename keeps: owner and group (where this process may
// set them), access lists, mode and times. The mode comes after the owner,
// since a change of owner clears the set-id bits. Without ownerAndMode the
// caller knows that the volume would keep neither.
std::error_code CopyMetadata(const struct stat& source, int in, int out,
                             const VolumeTraits& sourceTraits, bool ownerAndMode) {
    if (ownerAndMode && fchown(out, source.st_uid, source.st_gid) != 0 && !CannotKeep(errno)) {
        return LastError();
    }
    CopyExtendedAttributes(in, out);
    if (ownerAndMode && fchmod(out, CopyMode(source, sourceTraits)) != 0 && !CannotKeep(errno)) {
        return LastError();
    }
    const std::array<timespec, 2> times{source.st_atim, source.st_mtim};
    if (futimens(out, times.data()) != 0) {
        return LastError();
    }
    return {};
}

} // namespace

std::error_code WriteCopy(int in, const struct stat& source, int out,
                          CContentFingerprint& fingerprint, const VolumeTraits& sourceTraits,
                          bool ownerAndMode) {
    if (auto ec = CopyData(in, out, &fingerprint)) {
        return ec;
    }
    return CopyMetadata(source, in, out, sourceTraits, ownerAndMode);
}

std::error_code CheckCopy(int in, const struct stat& source, int out, std::int64_t step,
                          struct stat& copy) {
    if (fsync(out) != 0) {
        return LastError();
    }
    struct stat again {};
    if (fstat(out, &copy) != 0 || fstat(in, &again) != 0) {
        return LastError();
    }
    if (copy.st_size != source.st_size || again.st_size != source.st_size ||
        !SameTime(again.st_mtim, source.st_mtim, step) ||
        !SameTime(again.st_ctim, source.st_ctim, step)) {
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    return {};
}

// Makes the private copy and locks it before its first byte: the lock tells
// any other run that cleans the folder that the copy is being made, and goes
// with this process, however it ends. A run that cleans the folder may claim
// the new file in the moment before the lock is taken and remove it; the
// name is therefore checked, under the lock, to be still this file, and
// another is made when it is not.
int CreateLockedCopy(int folder, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        UniqueFd fd(CreatePrivateName(folder, kCopyPrefix, kCopySuffix, name));
        if (!fd.IsOpen()) {
            return -1;
        }
        struct stat opened {};
        struct stat named {};
        if (LockForWriting(fd.Get()) && fstat(fd.Get(), &opened) == 0 &&
            fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(opened, named)) {
            return fd.Release();
        }
    }
    errno = EBUSY;
    return -1;
}

// Puts the new name on disk before the old one goes; a failure here only
// weakens that and is not worth giving up the move for.
void SyncFolder(int folder) {
    fsync(folder);
}

namespace {

// Takes the copy back from its final name, as long as that name still holds
// this very copy.
void TakeBackCopy(int folder, const char* name, const struct stat& copy) {
    struct stat placed {};
    if (fstatat(folder, name, &placed, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(placed, copy)) {
        unlinkat(folder, name, 0);
    }
}

std::error_code RenameAside(int folder, const char* name, std::string& aside) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        aside = RandomName(kCopyPrefix, kAsideSuffix);
        const std::error_code ec = RenameNoReplaceAt(folder, name, folder, aside.c_str());
        if (ec != std::errc::file_exists) {
            return ec;
        }
    }
    return std::make_error_code(std::errc::file_exists);
}

// The time is left out on a volume whose driver stamps a file anew when it
// renames it: the source was renamed aside.
bool Unchanged(int in, const struct stat& source, bool timeKept, std::int64_t step) {
    struct stat now {};
    return fstat(in, &now) == 0 && now.st_size == source.st_size &&
           (!timeKept || SameTime(now.st_mtim, source.st_mtim, step));
}

// A writer that opened the source before it was renamed aside may still have
// written to it after the last check. Its data then lives only in the open
// source, which is written back to the source's name as a new file; when
// that name has been taken meanwhile, the data keeps its private name.
std::error_code Restore(int sourceFolder, const char* sourceName, int in) {
    std::string name;
    UniqueFd out(CreatePrivateName(sourceFolder, kCopyPrefix, kAsideSuffix, name));
    if (!out.IsOpen()) {
        return LastError();
    }
    CopyGuard guard(sourceFolder, name);
    struct stat source {};
    if (lseek(in, 0, SEEK_SET) != 0 || fstat(in, &source) != 0) {
        return LastError();
    }
    if (auto ec = CopyData(in, out.Get())) {
        return ec;
    }
    if (auto ec = CopyMetadata(source, in, out.Get(), TraitsOfHandle(in), true)) {
        return ec;
    }
    guard.Release();
    return RenameNoReplaceAt(sourceFolder, name.c_str(), sourceFolder, sourceName);
}

// A read lease on the source is granted only while no one has it open for
// writing, and whoever then opens it for writing waits until the lease is
// let go. Held from the last check to the delete, it shuts out a writer that
// opened the source before it was renamed aside. The break of a lease is
// told by a signal; SIGURG, ignored unless a program asks for it, keeps the
// default SIGIO from ending the process.
class CReadLease {
public:
    enum class State { Held, WriterOpen, Unavailable };

    explicit CReadLease(int fd) : m_fd(fd) {
        if (fcntl(fd, F_SETSIG, SIGURG) == 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
            m_state = State::Held;
        } else if (errno == EAGAIN) {
            m_state = State::WriterOpen;
        }
    }
    ~CReadLease() {
        if (m_state == State::Held) {
            fcntl(m_fd, F_SETLEASE, F_UNLCK);
        }
    }
    CReadLease(const CReadLease&) = delete;
    CReadLease& operator=(const CReadLease&) = delete;

    // Where the system grants no lease (a file of another user, a filesystem
    // without leases) the checks around the delete stand alone.
    bool WriterOpen() const { return m_state == State::WriterOpen; }

private:
    int m_fd;
    State m_state = State::Unavailable;
};

} // namespace

// True when the name in the folder still stands for the file seen as source.
bool StillNamed(int folder, const char* name, const struct stat& source) {
    struct stat named {};
    return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, source);
}

namespace {

// True when the file open as in has no name left anywhere: removed by
// another program, not merely renamed.
bool GoneEverywhere(int in) {
    struct stat now {};
    return fstat(in, &now) == 0 && now.st_nlink == 0;
}

} // namespace

// The copy is in place under its final name. The source goes only when it is
// still the file that was copied, unchanged (RemoveCheckedSource). Otherwise
// the copy is taken back, so the file is never there twice after a failed
// move; but never when the source has meanwhile gone under every name (a
// program that removes duplicates saw the copy appear and removed the
// source): the copy is then the last of the file, so it stays, and the move
// is done.
std::error_code RetireSource(int sourceFolder, const char* sourceName, int in,
                             const struct stat& source, int toFolder, const char* toName,
                             const struct stat& copy) {
    bool restored = false;
    const std::error_code ec = RemoveCheckedSource(sourceFolder, sourceName, in, source, restored);
    if (!ec) {
        return {};
    }
    if (!restored && GoneEverywhere(in)) {
        return {};
    }
    TakeBackCopy(toFolder, toName, copy);
    return ec;
}

// The source is renamed aside first, so that nothing written to its name
// from now on can be deleted with it, and is deleted only when it is still
// the file open as in, with the size and modification time it had. A source
// whose name was taken meanwhile by a new file keeps its private name rather
// than replacing that file.
std::error_code RemoveCheckedSource(int folder, const char* name, int in, const struct stat& source,
                                    bool& restored) {
    restored = false;
    std::string aside;
    if (auto ec = RenameAside(folder, name, aside)) {
        return ec;
    }
    const CReadLease lease(in);
    const VolumeTraits traits = TraitsOfHandle(folder);
    const bool timeKept = !traits.renameSetsTime;
    const std::int64_t step = traits.timeStep;
    struct stat moved {};
    std::error_code ec;
    if (fstatat(folder, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0) {
        ec = LastError();
    } else if (lease.WriterOpen() || !SameFile(moved, source) ||
               !Unchanged(in, source, timeKept, step)) {
        ec = std::make_error_code(std::errc::device_or_resource_busy);
    } else if (unlinkat(folder, aside.c_str(), 0) != 0) {
        ec = LastError();
    } else if (!Unchanged(in, source, timeKept, step)) {
        Restore(folder, name, in);
        restored = true;
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    if (ec) {
        RenameNoReplaceAt(folder, aside.c_str(), folder, name);
    }
    return ec;
}

bool IsPrivateCopyName(const char* name) {
    const std::size_t prefix = std::strlen(kCopyPrefix);
    const std::size_t suffix = std::strlen(kCopySuffix);
    if (std::strlen(name) != prefix + kRandomLetters + suffix ||
        std::strncmp(name, kCopyPrefix, prefix) != 0 ||
        std::strcmp(name + prefix + kRandomLetters, kCopySuffix) != 0) {
        return false;
    }
    for (std::size_t i = prefix; i < prefix + kRandomLetters; ++i) {
        if (std::strchr(kLetters, name[i]) == nullptr) {
            return false;
        }
    }
    return true;
}

int CreatePrivateName(int folder, const char* prefix, const char* suffix, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = RandomName(prefix, suffix);
        const int fd =
            openat(folder, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace platform
