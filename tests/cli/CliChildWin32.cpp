/*
 * Runs the command-line program as a child process on Windows, with its output going to a pipe or
 * to a file. The constructor opens the three standard handles, starts the child and keeps the
 * process handle and the pipe's read end. ReadSome and Wait share one deadline; when it passes,
 * Overdue fails the test and kills the child. A member set to -1 holds no handle, so the
 * destructor can call CloseOutput again.
 */
#include "platform/TextCodec.h"
#include "tests/cli/CliChild.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

namespace {

HANDLE AsHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// One argument as the C runtime of the child splits the command line again:
// in quotes, with backslashes doubled before a quote and quotes escaped.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // One backslash before a quote becomes three: two that read as one backslash, and one
            // that escapes the quote.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled; a single one would escape
    // that quote and run the argument into the next.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

HANDLE OpenInheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

CliChild::CliChild(const std::vector<std::string>& args, const std::filesystem::path& errFile,
                   const std::filesystem::path& outFile) {
    const std::wstring program = std::filesystem::path(TUNEBRISK_CLI).make_preferred().native();
    std::wstring line;
    AppendQuoted(line, program);
    for (const std::string& arg : args) {
        line += L' ';
        AppendQuoted(line, platform::Utf8ToWide(arg));
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = INVALID_HANDLE_VALUE;
    HANDLE childOut = INVALID_HANDLE_VALUE;
    if (outFile.empty()) {
        if (!CreatePipe(&readEnd, &childOut, &inherit, 0)) {
            return;
        }
        // A child that inherited the read end would keep its own pipe open, and CloseOutput would
        // not make its writes fail.
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    } else {
        childOut = OpenInheritable(outFile, GENERIC_WRITE, OPEN_EXISTING);
    }
    HANDLE childIn = OpenInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE childErr = OpenInheritable(errFile, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = childErr;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the mutable buffer. Inheritance
    // must be on for the standard handles to reach the child.
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        m_process = reinterpret_cast<std::intptr_t>(process.hProcess);
    }
    // The child has its own copies by now. If our write end stayed open, the pipe would not end
    // with the child, and ReadSome would wait until the deadline.
    for (HANDLE handle : {childIn, childOut, childErr}) {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    if (readEnd != INVALID_HANDLE_VALUE) {
        m_out = reinterpret_cast<std::intptr_t>(readEnd);
    }
}

CliChild::~CliChild() {
    // Closed before the wait, so that a child blocked on a full pipe has its write fail and can
    // end.
    CloseOutput();
    if (Started()) {
        Wait();
    }
}

namespace {

DWORD MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // INFINITE itself is the largest value; a wait that long would have no end.
    return static_cast<DWORD>(
        std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INFINITE - 1));
}

} // namespace

bool CliChild::ReadSome(std::string& into) {
    if (m_out == -1) {
        return false;
    }
    // An anonymous pipe cannot be waited on with a timeout, so it is looked
    // into until something is there, it ends, or the time is up.
    DWORD available = 0;
    // Once the child has ended and the pipe is empty, the peek fails and the loop is left;
    // ReadFile then fails too, and the caller gets false.
    while (PeekNamedPipe(AsHandle(m_out), nullptr, 0, nullptr, &available, nullptr) &&
           available == 0) {
        if (std::chrono::steady_clock::now() >= m_deadline) {
            Overdue();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(AsHandle(m_out), buffer, sizeof buffer, &got, nullptr) || got == 0) {
        return false;
    }
    into.append(buffer, got);
    return true;
}

void CliChild::CloseOutput() {
    if (m_out != -1) {
        CloseHandle(AsHandle(m_out));
        m_out = -1;
    }
}

// The signal number is not used: the child ends at once with code 137, which is 128 + 9, as a
// shell reports a death by SIGKILL.
void CliChild::Signal(int) {
    TerminateProcess(AsHandle(m_process), 137);
}

int CliChild::Wait() {
    if (!Started()) {
        return -1;
    }
    HANDLE process = AsHandle(m_process);
    if (WaitForSingleObject(process, MillisecondsUntil(m_deadline)) == WAIT_TIMEOUT) {
        Overdue();
        WaitForSingleObject(process, INFINITE);
    }
    // Reset only after Overdue, which needs the handle to kill the child.
    m_process = -1;
    DWORD code = 0;
    const bool exited = GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return exited ? static_cast<int>(code) : -1;
}

void CliChild::Overdue() {
    ADD_FAILURE() << "the child was still running "
                  << std::chrono::duration_cast<std::chrono::seconds>(kDeadline).count()
                  << " s after its start; killed";
    if (Started()) {
        TerminateProcess(AsHandle(m_process), 137);
    }
    // Its output ends with it, so nothing more is waited for there.
    m_deadline = std::chrono::steady_clock::time_point::max();
}
