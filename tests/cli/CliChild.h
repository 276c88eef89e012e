#pragma once

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// A child `tunebrisk-cli`, with standard input from /dev/null (so it is never
// a terminal), standard error into a file and standard output readable
// through a pipe, or sent to a given file such as /dev/full.
class CliChild {
public:
    CliChild(const std::vector<std::string>& args, const std::filesystem::path& errFile,
             const std::filesystem::path& outFile = {}) {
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
        if (posix_spawn(&m_pid, TUNEBRISK_CLI, &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_out = fds[0];
    }
    ~CliChild() {
        CloseOutput();
        if (m_pid > 0) {
            Wait();
        }
    }
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    bool Started() const { return m_pid > 0; }

    // Reads more output; false at its end.
    bool ReadSome(std::string& into) {
        char buffer[4096];
        const ssize_t n = read(m_out, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    // Reads until the text has appeared in the output; false when it ends first.
    bool ReadUntil(std::string& into, const std::string& text) {
        while (into.find(text) == std::string::npos) {
            if (!ReadSome(into)) {
                return false;
            }
        }
        return true;
    }

    // Reads the rest of the output.
    void ReadAll(std::string& into) {
        while (ReadSome(into)) {
        }
    }

    // As a reader such as `head` does when it has read enough.
    void CloseOutput() {
        if (m_out >= 0) {
            close(m_out);
            m_out = -1;
        }
    }

    void Signal(int signal) { kill(m_pid, signal); }

    // The exit code; -1 when the child did not exit normally (killed by a
    // signal, for one).
    int Wait() {
        int status = 0;
        const pid_t pid = m_pid;
        m_pid = -1;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};
