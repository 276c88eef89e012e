/*
 * Runs a test body as an ordinary user. A process that is not root calls it directly; root first
 * gives the trees away, then forks a child that drops its rights and returns the result as its
 * exit status.
 */
#include "tests/platform/UnprivilegedPosix.h"

#include <grp.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A body that returns this value in the child is taken for a failed drop.
constexpr int kCannotDrop = 125;

void HandOver(const fs::path& tree) {
    lchown(tree.c_str(), kOtherUserId, kOtherUserId);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tree, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        lchown(it->path().c_str(), kOtherUserId, kOtherUserId);
    }
}

} // namespace

std::optional<int> RunUnprivileged(const std::vector<fs::path>& trees,
                                   const std::function<int()>& body) {
    if (geteuid() != 0) {
        return body();
    }
    for (const fs::path& tree : trees) {
        HandOver(tree);
    }
    const pid_t child = fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        // The user id goes last, because without root the groups could no longer be changed.
        if (setgroups(0, nullptr) != 0 || setgid(kOtherUserId) != 0 || setuid(kOtherUserId) != 0) {
            _exit(kCannotDrop);
        }
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == kCannotDrop) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}
