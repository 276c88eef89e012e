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
bool TryRenameAt2(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& ec) {
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameNoReplace) ==
        0) {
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
bool TryRenameAt2(const std::filesystem::path&, const std::filesystem::path&, std::error_code&) {
    return false;
}
#endif

} // namespace

std::error_code RenameNoReplace(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    std::error_code ec;
    if (TryRenameAt2(from, to, ec)) {
        return ec;
    }
    return LinkThenUnlink(from, to);
}

std::error_code LinkThenUnlink(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (link(from.c_str(), to.c_str()) != 0) {
        return LastError();
    }
    if (unlink(from.c_str()) != 0) {
        const std::error_code ec = LastError();
        unlink(to.c_str());
        return ec;
    }
    return {};
}

} // namespace platform
