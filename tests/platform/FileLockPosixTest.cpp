#include "platform/CMappedAppendFile.h"
#include "platform/FileLock.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Waits up to the deadline for one byte on the pipe.
bool ReadyWithin(int fd, int milliseconds) {
    pollfd wait{fd, POLLIN, 0};
    char byte = 0;
    return poll(&wait, 1, milliseconds) == 1 && read(fd, &byte, 1) == 1;
}

// Waits up to the deadline for the child to end.
bool EndedWithin(pid_t child, int milliseconds) {
    for (int waited = 0; waited <= milliseconds; waited += 10) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

// The system lets a writer's lock go when its process ends, killed or not:
// a journal left by a killed run is then free at once to be taken over.
TEST(FileLockPosix, LockOfAKilledWriterIsGoneWithIt) {
    TempDir dir;
    const fs::path path = dir / "journal";
    int ready[2] = {-1, -1};
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::CMappedAppendFile writer;
        if (writer.Create(path) || !writer.Append("record\n") || write(ready[1], "r", 1) != 1) {
            _exit(1);
        }
        for (;;) {
            pause();
        }
    }
    close(ready[1]);
    const bool started = ReadyWithin(ready[0], 10000);
    close(ready[0]);
    const bool heldWhileAlive = platform::IsFileLocked(path);
    kill(child, SIGKILL);
    ASSERT_TRUE(EndedWithin(child, 10000)) << "the killed writer did not end within 10 s";
    ASSERT_TRUE(started) << "the writer did not start within 10 s";
    EXPECT_TRUE(heldWhileAlive);
    EXPECT_FALSE(platform::IsFileLocked(path));
    platform::CFileLock takeOver;
    EXPECT_FALSE(takeOver.Acquire(path));
}

} // namespace
