#include "platform/RenameNoReplacePosix.h"

#include "platform/TextCodec.h"
#include "platform/UniqueFdPosix.h"
#include "platform/WindowsNames.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace platform {
namespace {

// The ways of RenameNoReplaceAt, in the order they are tried.
enum Way : int { kKernelNoReplace = 0, kLink = 1, kReserve = 2 };

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// The answers of a filesystem or kernel that does not offer a way at all, as
// opposed to refusing this one rename.
bool IsUnsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP;
}

// The first way each volume offers, by device number; a volume not listed
// starts with the first way. Nothing is looked up until some volume has
// turned out to lack the first way, so volumes that have it pay nothing.
class CLearnedWays {
public:
    int Get(dev_t device) {
        if (!m_any.load(std::memory_order_acquire)) {
            return kKernelNoReplace;
        }
        const std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_ways.find(device);
        return found == m_ways.end() ? kKernelNoReplace : found->second;
    }
    void Learn(dev_t device, int way) {
        const std::lock_guard<std::mutex> guard(m_lock);
        int& known = m_ways[device];
        known = std::max(known, way);
        m_any.store(true, std::memory_order_release);
    }
    bool Any() const { return m_any.load(std::memory_order_acquire); }

private:
    std::mutex m_lock;
    std::unordered_map<dev_t, int> m_ways;
    std::atomic<bool> m_any{false};
};

CLearnedWays& LearnedWays() {
    static CLearnedWays ways;
    return ways;
}

#if defined(__linux__) && defined(SYS_renameat2)
// The flag's value is fixed by the kernel interface; older C libraries have
// neither the constant nor the wrapper, so the system call is made directly.
constexpr unsigned kRenameNoReplace = 1U;

int KernelNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    if (syscall(SYS_renameat2, fromFolder, from, toFolder, to, kRenameNoReplace) == 0) {
        return 0;
    }
    return errno;
}
#else
int KernelNoReplace(int, const char*, int, const char*) {
    return ENOSYS;
}
#endif

// The volume of the folder that receives the new name.
bool DeviceOfFolder(int toFolder, const char* to, dev_t& device) {
    struct stat info {};
    if (toFolder != AT_FDCWD) {
        if (fstat(toFolder, &info) != 0) {
            return false;
        }
    } else {
        std::filesystem::path folder = std::filesystem::path(to).parent_path();
        if (folder.empty()) {
            folder = ".";
        }
        if (stat(folder.c_str(), &info) != 0) {
            return false;
        }
    }
    device = info.st_dev;
    return true;
}

bool SameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the placeholder away again, as long as it is still the one made.
void DropPlaceholder(int toFolder, const char* to, const struct stat& held) {
    struct stat now {};
    if (fstatat(toFolder, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameEntry(now, held) &&
        S_ISREG(now.st_mode) && now.st_size == 0) {
        unlinkat(toFolder, to, 0);
    }
}

// The third way once the file being renamed has been looked at.
std::error_code ReserveThenRenameKnown(int fromFolder, const char* from, int toFolder,
                                       const char* to, const struct stat& source) {
    UniqueFd placeholder(
        openat(toFolder, to, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!placeholder.IsOpen()) {
        return LastError();
    }
    struct stat held {};
    if (fstat(placeholder.Get(), &held) != 0) {
        const std::error_code ec = LastError();
        placeholder.Reset();
        unlinkat(toFolder, to, 0);
        return ec;
    }
    placeholder.Reset();
    if (held.st_dev != source.st_dev) {
        DropPlaceholder(toFolder, to, held);
        return std::make_error_code(std::errc::cross_device_link);
    }
    struct stat now {};
    if (fstatat(toFolder, to, &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameEntry(now, held) ||
        !S_ISREG(now.st_mode) || now.st_size != 0) {
        return std::make_error_code(std::errc::file_exists);
    }
    if (renameat(fromFolder, from, toFolder, to) != 0) {
        const std::error_code ec = LastError();
        DropPlaceholder(toFolder, to, held);
        return ec;
    }
    return {};
}

// One try of the given way; unsupported says that the way is not offered.
// known, when given, is the file being renamed as the caller has just seen it.
std::error_code TryWay(int way, int fromFolder, const char* from, int toFolder, const char* to,
                       const struct stat* known, bool& unsupported) {
    unsupported = false;
    if (way == kKernelNoReplace) {
        const int err = KernelNoReplace(fromFolder, from, toFolder, to);
        unsupported = IsUnsupported(err);
        return err == 0 ? std::error_code() : std::error_code(err, std::generic_category());
    }
    if (way == kLink) {
        if (linkat(fromFolder, from, toFolder, to, 0) != 0) {
            const int err = errno;
            unsupported = IsUnsupported(err) || err == EPERM;
            return {err, std::generic_category()};
        }
        if (unlinkat(fromFolder, from, 0) != 0) {
            const std::error_code ec = LastError();
            unlinkat(toFolder, to, 0);
            return ec;
        }
        return {};
    }
    return known != nullptr ? ReserveThenRenameKnown(fromFolder, from, toFolder, to, *known)
                            : ReserveThenRenameAt(fromFolder, from, toFolder, to);
}

// knownSource, when given, is the file being renamed as the caller has just
// seen it, within one folder: its device is the receiving folder's.
std::error_code RenameByLearnedWay(int fromFolder, const char* from, int toFolder, const char* to,
                                   const struct stat* knownSource = nullptr) {
    CLearnedWays& ways = LearnedWays();
    dev_t device = knownSource != nullptr ? knownSource->st_dev : 0;
    // Until some volume has turned out to lack the kernel's way, every
    // volume starts with it, and the receiving folder's volume is looked up
    // only once the kernel refuses.
    bool known = knownSource != nullptr || (ways.Any() && DeviceOfFolder(toFolder, to, device));
    int way = known ? ways.Get(device) : kKernelNoReplace;
    for (;; ++way) {
        bool unsupported = false;
        const std::error_code ec =
            TryWay(way, fromFolder, from, toFolder, to, knownSource, unsupported);
        if (!unsupported || way == kReserve) {
            return ec;
        }
        if (!known) {
            known = DeviceOfFolder(toFolder, to, device);
        }
        if (known) {
            ways.Learn(device, way + 1);
        }
    }
}

std::string PrivateName() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".tunebrisk-";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[generator() % (sizeof kLetters - 1)];
    }
    return name + ".case";
}

// The last component of a name given relative to a folder.
std::string LastPart(const char* name) {
    return std::filesystem::path(name).filename().string();
}

// The folder that holds a name given relative to a folder descriptor.
bool FolderOf(int folder, const char* name, struct stat& info) {
    const std::filesystem::path parent = std::filesystem::path(name).parent_path();
    if (parent.empty()) {
        return folder == AT_FDCWD ? stat(".", &info) == 0 : fstat(folder, &info) == 0;
    }
    return fstatat(folder, parent.c_str(), &info, 0) == 0;
}

// True when the new name is the old one in another spelling of case, in the
// same folder: on a volume that ignores case the new name is then taken by
// the very file being renamed. The file's identity cannot tell, since some
// drivers number the same file anew for each spelling it is looked up by.
bool IsOtherSpellingOfItself(int fromFolder, const char* from, int toFolder, const char* to) {
    const std::string oldName = LastPart(from);
    const std::string newName = LastPart(to);
    struct stat oldFolder {};
    struct stat newFolder {};
    struct stat source {};
    return oldName != newName &&
           FoldNameCase(Utf8ToWide(oldName, InvalidUtf8::Replace)) ==
               FoldNameCase(Utf8ToWide(newName, InvalidUtf8::Replace)) &&
           fstatat(fromFolder, from, &source, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(source.st_mode) && FolderOf(fromFolder, from, oldFolder) &&
           FolderOf(toFolder, to, newFolder) && SameEntry(oldFolder, newFolder);
}

// A new spelling of the same name: through a private name in the folder, so
// that the old spelling is free when the new one is made. When the new one
// cannot be made, the file goes back to its old name.
std::error_code Respell(int fromFolder, const char* from, int toFolder, const char* to) {
    const std::string aside = PrivateName();
    if (auto ec = RenameByLearnedWay(fromFolder, from, toFolder, aside.c_str())) {
        return ec;
    }
    const std::error_code ec = RenameByLearnedWay(toFolder, aside.c_str(), toFolder, to);
    if (ec) {
        RenameByLearnedWay(toFolder, aside.c_str(), fromFolder, from);
    }
    return ec;
}

} // namespace

std::error_code RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to) {
    const std::error_code ec = RenameByLearnedWay(fromFolder, from, toFolder, to);
    if (ec == std::errc::file_exists && IsOtherSpellingOfItself(fromFolder, from, toFolder, to)) {
        return Respell(fromFolder, from, toFolder, to);
    }
    return ec;
}

std::error_code RenameNoReplace(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    return RenameNoReplaceAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

std::error_code LinkThenUnlinkAt(int fromFolder, const char* from, int toFolder, const char* to) {
    bool unsupported = false;
    return TryWay(kLink, fromFolder, from, toFolder, to, nullptr, unsupported);
}

std::error_code LinkThenUnlink(const std::filesystem::path& from, const std::filesystem::path& to) {
    return LinkThenUnlinkAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

std::error_code ReserveThenRenameAt(int fromFolder, const char* from, int toFolder,
                                    const char* to) {
    struct stat source {};
    if (fstatat(fromFolder, from, &source, AT_SYMLINK_NOFOLLOW) != 0) {
        return LastError();
    }
    // A move onto another volume is told by the receiving folder before any
    // placeholder is made there: on a stick each request is a round trip to
    // its driver, and the placeholder would only be taken away again.
    struct stat receiving {};
    if (FolderOf(toFolder, to, receiving) && receiving.st_dev != source.st_dev) {
        return std::make_error_code(std::errc::cross_device_link);
    }
    return ReserveThenRenameKnown(fromFolder, from, toFolder, to, source);
}

std::error_code RenameWithinFolderNoReplaceAt(int folder, const char* from, const char* to,
                                              const struct stat& fromInfo) {
    return RenameByLearnedWay(folder, from, folder, to, &fromInfo);
}

std::error_code ReserveThenRename(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
    return ReserveThenRenameAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

} // namespace platform
