/*
 * Replaces openat and openat64 with versions that make the system call and then run an armed
 * action before returning to the caller. AfterNextOpenOf stores one name and one action under a
 * mutex; arming again replaces both.
 */
#include "tests/support/OpenHookPosix.h"

#include <cstdarg>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

std::mutex g_mutex;
std::string g_name;
std::function<void()> g_action;

// The path must equal the name exactly as the caller passed it. Moving the action out makes it run
// once, and the lock is released before it runs, so the action can arm the hook again without a
// deadlock.
std::function<void()> TakeAction(const char* path) {
    const std::lock_guard lock(g_mutex);
    if (!g_action || path == nullptr || std::string_view(path) != g_name) {
        return nullptr;
    }
    return std::exchange(g_action, nullptr);
}

int OpenAt(int folder, const char* path, int flags, va_list args) {
    mode_t mode = 0;
    // A mode argument is passed only with these flags. O_TMPFILE includes the O_DIRECTORY bit, so
    // all its bits are compared; otherwise opening a plain folder would read an argument that is
    // not there.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        mode = static_cast<mode_t>(va_arg(args, int));
    }
    const int fd = static_cast<int>(syscall(SYS_openat, folder, path, flags, mode));
    if (fd >= 0) {
        if (const std::function<void()> action = TakeAction(path)) {
            action();
        }
    }
    return fd;
}

} // namespace

void AfterNextOpenOf(std::string name, std::function<void()> action) {
    const std::lock_guard lock(g_mutex);
    g_name = std::move(name);
    g_action = std::move(action);
}

// The system call itself, so that nothing else of the C library's is in
// between; both names, whichever the headers chose.
extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = OpenAt(folder, path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = OpenAt(folder, path, flags, args);
    va_end(args);
    return fd;
}
