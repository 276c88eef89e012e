/*
 * Starts the child with posix_spawn, reads its output through a pipe and reaps it with waitpid.
 * Reading and waiting share m_deadline; whichever passes it calls Overdue(), which kills the child
 * and lifts the deadline.
 */
#include "tests/cli/CliChild.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

CliChild::CliChild(const std::vector<std::string>& args, const std::filesystem::path& errFile,
                   const std::filesystem::path& outFile) {
    std::vector<std::string> all = {TUNEBRISK_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv only points into these strings, so they have to stay unchanged until the spawn.
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) {
        // m_process is still -1 here, so Started() reports the failure.
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFile.empty()) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    } else {
        // Without O_CREAT the file must already exist.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = -1;
    if (posix_spawn(&pid, TUNEBRISK_CLI, &actions, nullptr, argv.data(), environ) == 0) {
        m_process = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, reading would never meet the end of the output.
    close(fds[1]);
    m_out = fds[0];
}

CliChild::~CliChild() {
    // Closed before waiting, so that a child still writing gets a broken pipe instead of blocking
    // on a full one.
    CloseOutput();
    if (Started()) {
        Wait();
    }
}

namespace {

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A passed deadline gives 0, since poll takes a negative timeout as no limit; the far deadline
    // set by Overdue() is cut to the largest int.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        left.count(), 0, std::numeric_limits<int>::max()));
}

} // namespace

bool CliChild::ReadSome(std::string& into) {
    if (m_out < 0) {
        return false;
    }
    pollfd ready{static_cast<int>(m_out), POLLIN, 0};
    int found = 0;
    // An interrupted poll is retried with the time left computed anew, so signals don't extend the
    // wait.
    while ((found = poll(&ready, 1, MillisecondsUntil(m_deadline))) < 0 && errno == EINTR) {
    }
    if (found == 0) {
        Overdue();
        return false;
    }
    char buffer[4096];
    const ssize_t n = read(static_cast<int>(m_out), buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

void CliChild::CloseOutput() {
    if (m_out >= 0) {
        close(static_cast<int>(m_out));
        m_out = -1;
    }
}

void CliChild::Signal(int signal) {
    kill(static_cast<pid_t>(m_process), signal);
}

int CliChild::Wait() {
    if (!Started()) {
        return -1;
    }
    const auto pid = static_cast<pid_t>(m_process);
    int status = 0;
    pid_t done = 0;
    // WNOHANG makes waitpid return 0 while the child runs, which lets the loop check the deadline
    // every 2 ms.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < m_deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (done == 0) {
        Overdue();
        // Blocking is fine after SIGKILL, and it reaps the child.
        done = waitpid(pid, &status, 0);
    }
    // The id is spent once reaped; clearing it keeps the destructor from waiting again.
    m_process = -1;
    if (done != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

void CliChild::Overdue() {
    ADD_FAILURE() << "the child was still running "
                  << std::chrono::duration_cast<std::chrono::seconds>(kDeadline).count()
                  << " s after its start; killed";
    if (Started()) {
        kill(static_cast<pid_t>(m_process), SIGKILL);
    }
    // Its output ends with it, so nothing more is waited for there.
    m_deadline = std::chrono::steady_clock::time_point::max();
}
