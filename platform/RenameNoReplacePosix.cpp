#include "platform/RenameNoReplacePosix.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace platform {
namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

#if defined(__linux__) && defined(SYS_renameat2)
// The flag's value is fixed by the kernel interface; older C libraries have
// neither the constant nor the wrapper, so the system call is made directly.
constexpr unsigned kRenameNoReplace = 1U;

// True when the rename was done or failed for a reason of its own; false when
// this filesystem or kernel does not offer the no-replace rename at all.
bool TryRenameAt2(int fromFolder, const char* from, int toFolder, const char* to,
                  std::error_code& ec) {
    if (syscall(SYS_renameat2, fromFolder, from, toFolder, to, kRenameNoReplace) == 0) {
        ec.clear();
        return true;
    }
    const int err = errno;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP) {
        return false;
    }
    ec.assign(err, std::generic_category());
    return true;
}
#else
bool TryRenameAt2(int, const char*, int, const char*, std::error_code&) {
    return false;
}
#endif

} // namespace

std::error_code RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to) {
    std::error_code ec;
    if (TryRenameAt2(fromFolder, from, toFolder, to, ec)) {
        return ec;
    }
    return LinkThenUnlinkAt(fromFolder, from, toFolder, to);
}

std::error_code RenameNoReplace(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    return RenameNoReplaceAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

std::error_code LinkThenUnlinkAt(int fromFolder, const char* from, int toFolder, const char* to) {
    if (linkat(fromFolder, from, toFolder, to, 0) != 0) {
        return LastError();
    }
    if (unlinkat(fromFolder, from, 0) != 0) {
        const std::error_code ec = LastError();
        unlinkat(toFolder, to, 0);
        return ec;
    }
    return {};
}

std::error_code LinkThenUnlink(const std::filesystem::path& from, const std::filesystem::path& to) {
    return LinkThenUnlinkAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

} // namespace platform
