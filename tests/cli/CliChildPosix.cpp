#include "tests/cli/CliChild.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

CliChild::CliChild(const std::vector<std::string>& args, const std::filesystem::path& errFile,
                   const std::filesystem::path& outFile) {
    std::vector<std::string> all = {TUNEBRISK_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFile.empty()) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    } else {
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
    close(fds[1]);
    m_out = fds[0];
}

CliChild::~CliChild() {
    CloseOutput();
    if (Started()) {
        Wait();
    }
}

bool CliChild::ReadSome(std::string& into) {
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
    int status = 0;
    const auto pid = static_cast<pid_t>(m_process);
    m_process = -1;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
