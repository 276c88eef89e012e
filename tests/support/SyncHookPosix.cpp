#include "tests/support/SyncHookPosix.h"

#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

std::mutex g_mutex;
std::function<void()> g_onFolderSync;
std::atomic<int> g_dataSyncs{0};

bool IsFolder(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

void OnNextFolderSync(std::function<void()> action) {
    const std::lock_guard lock(g_mutex);
    g_onFolderSync = std::move(action);
}

int DataSyncCount() {
    return g_dataSyncs.load();
}

// The system calls themselves, so that nothing else of the C library's is
// in between.
extern "C" int fsync(int fd) {
    std::function<void()> action;
    if (IsFolder(fd)) {
        const std::lock_guard lock(g_mutex);
        action = std::exchange(g_onFolderSync, nullptr);
    }
    if (action) {
        action();
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    ++g_dataSyncs;
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}
