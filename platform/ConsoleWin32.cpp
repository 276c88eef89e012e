#include "platform/Console.h"
#include "platform/TextCodec.h"
#include "platform/Win32Error.h"

#include <atomic>
#include <memory>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

namespace platform {
namespace {

HANDLE HandleOf(ConsoleStream stream) {
    switch (stream) {
    case ConsoleStream::Input:
        return GetStdHandle(STD_INPUT_HANDLE);
    case ConsoleStream::Output:
        return GetStdHandle(STD_OUTPUT_HANDLE);
    case ConsoleStream::Error:
        break;
    }
    return GetStdHandle(STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A console shows UTF-16 whatever its code page, so the text goes there
// through WriteConsoleW; a file or a pipe gets the UTF-8 bytes.
std::error_code WriteWide(HANDLE console, std::string_view bytes) {
    const std::wstring text = Utf8ToWide(bytes);
    std::wstring_view left(text);
    while (!left.empty()) {
        const DWORD chunk = static_cast<DWORD>(left.size() < 8192 ? left.size() : 8192);
        DWORD written = 0;
        if (!WriteConsoleW(console, left.data(), chunk, &written, nullptr)) {
            return LastWin32Error();
        }
        if (written == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        left.remove_prefix(written);
    }
    return {};
}

// A closed pipe shows as "the pipe is being closed" or "broken pipe", the
// POSIX broken pipe.
std::error_code WriteBytes(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(bytes.size() < (1u << 20) ? bytes.size() : 1u << 20);
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
            const DWORD code = GetLastError();
            if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE) {
                return std::make_error_code(std::errc::broken_pipe);
            }
            return Win32Error(code);
        }
        if (written == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        bytes.remove_prefix(written);
    }
    return {};
}

std::optional<std::string> ReadConsoleWideLine(HANDLE console) {
    std::wstring line;
    for (;;) {
        wchar_t c = 0;
        DWORD got = 0;
        // Ctrl+C ends the wait with nothing read.
        if (!ReadConsoleW(console, &c, 1, &got, nullptr) || got == 0) {
            return std::nullopt;
        }
        if (c == L'\n') {
            break;
        }
        if (c != L'\r') {
            line.push_back(c);
        }
    }
    return WideToUtf8(line);
}

std::optional<std::string> ReadByteLine(HANDLE input) {
    std::string line;
    for (;;) {
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(input, &c, 1, &got, nullptr) || got == 0) {
            return std::nullopt;
        }
        if (c == '\n') {
            break;
        }
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::atomic<StopHandler> g_handler{nullptr};
std::atomic<bool> g_stopAsked{false};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    // A second request ends the program the system's way, at once.
    if (g_stopAsked.exchange(true)) {
        return FALSE;
    }
    if (StopHandler handler = g_handler.load()) {
        handler();
    }
    // A read of the console that waits for the user's answer ends now.
    CancelIoEx(GetStdHandle(STD_INPUT_HANDLE), nullptr);
    return TRUE;
}

struct LocalFreer {
    void operator()(wchar_t** arguments) const { LocalFree(arguments); }
};

} // namespace

void PrepareConsole() {
    SetConsoleOutputCP(CP_UTF8);
    for (DWORD id : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE handle = GetStdHandle(id);
        DWORD mode = 0;
        if (GetConsoleMode(handle, &mode)) {
            SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
    }
}

// argv holds the arguments in the ANSI code page, which loses every
// character outside it; the wide command line has them all.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int count = 0;
    std::unique_ptr<wchar_t*, LocalFreer> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!wide) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(WideToUtf8(wide.get()[i]));
    }
    return arguments;
}

bool IsTerminal(ConsoleStream stream) {
    return IsConsole(HandleOf(stream));
}

std::error_code WriteToConsole(ConsoleStream stream, std::string_view bytes) {
    HANDLE handle = HandleOf(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    return IsConsole(handle) ? WriteWide(handle, bytes) : WriteBytes(handle, bytes);
}

std::optional<std::string> ReadConsoleLine() {
    HANDLE input = HandleOf(ConsoleStream::Input);
    if (input == nullptr || input == INVALID_HANDLE_VALUE || g_stopAsked.load()) {
        return std::nullopt;
    }
    return IsConsole(input) ? ReadConsoleWideLine(input) : ReadByteLine(input);
}

// Windows has no broken-pipe signal: a write to a closed pipe fails.
void IgnoreBrokenPipe() {}

void OnStopRequest(StopHandler handler) {
    g_handler.store(handler);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

} // namespace platform
