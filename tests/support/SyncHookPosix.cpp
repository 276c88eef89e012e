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
std::function<void()> g_onFileSync;
std::atomic<int> g_dataSyncs{0};

// The action waiting for a sync of what fd is, taken so that it runs once.
std::function<void()> TakeAction(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return nullptr;
    }
    const std::lock_guard lock(g_mutex);
    if (S_ISDIR(info.st_mode)) {
        return std::exchange(g_onFolderSync, nullptr);
    }
    if (S_ISREG(info.st_mode)) {
        return std::exchange(g_onFileSync, nullptr);
    }
    return nullptr;
}

} // namespace

void OnNextFolderSync(std::function<void()> action) {
    const std::lock_guard lock(g_mutex);
    g_onFolderSync = std::move(action);
}

void OnNextFileSync(std::function<void()> action) {
    const std::lock_guard lock(g_mutex);
    g_onFileSync = std::move(action);
}

int DataSyncCount() {
    return g_dataSyncs.load();
}

// The system calls themselves, so that nothing else of the C library's is
// in between.
extern "C" int fsync(int fd) {
    const std::function<void()> action = TakeAction(fd);
    if (action) {
        action();
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    ++g_dataSyncs;
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}
