#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A child `tunebrisk-cli`, with standard input from the null device (so it is
// never a terminal), standard error into a file and standard output readable
// through a pipe, or sent to a given file. Arguments are UTF-8. The POSIX and
// Windows ways of starting it are sibling files.
//
// Every wait on the child, for its output or its end, has one deadline,
// counted from its start: a child still running then is a failure of the
// test, and is killed so that the test ends.
class CliChild {
public:
    CliChild(const std::vector<std::string>& args, const std::filesystem::path& errFile,
             const std::filesystem::path& outFile = {});
    ~CliChild();
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    bool Started() const { return m_process != -1; }

    // Long enough for the slowest run of the tests on a loaded machine.
    static constexpr std::chrono::seconds kDeadline{300};

    // Reads more output; false at its end.
    bool ReadSome(std::string& into);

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
    void CloseOutput();

    // Sends a POSIX signal; on Windows any signal ends the child at once, as
    // SIGKILL does.
    void Signal(int signal);

    // The exit code; -1 when the child did not exit normally (killed by a
    // signal, for one).
    int Wait();

private:
    // Records the failure and kills the child.
    void Overdue();

    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::now() + kDeadline;
    std::intptr_t m_process = -1; // a process id on POSIX, a HANDLE on Windows
    std::intptr_t m_out = -1;     // a descriptor on POSIX, a HANDLE on Windows
};

// What a child printed, to its end, and how it ended.
struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `tunebrisk-cli` with the arguments to its end, its standard error kept
// in errFile and its standard output read whole, or sent to outFile.
CliResult RunCli(const std::vector<std::string>& args, const std::filesystem::path& errFile,
                 const std::filesystem::path& outFile = {});
