#include "platform/Console.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace platform {
namespace {

int DescriptorOf(ConsoleStream stream) {
    switch (stream) {
    case ConsoleStream::Input:
        return STDIN_FILENO;
    case ConsoleStream::Output:
        return STDOUT_FILENO;
    case ConsoleStream::Error:
        return STDERR_FILENO;
    }
    return -1;
}

volatile std::sig_atomic_t g_handlerSet = 0;
StopHandler g_handler = nullptr;

extern "C" void OnSignal(int) {
    if (g_handlerSet != 0 && g_handler != nullptr) {
        g_handler();
    }
}

} // namespace

void PrepareConsole() {}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool IsTerminal(ConsoleStream stream) {
    return isatty(DescriptorOf(stream)) != 0;
}

std::error_code WriteToConsole(ConsoleStream stream, std::string_view bytes) {
    const int fd = DescriptorOf(stream);
    while (!bytes.empty()) {
        const ssize_t done = write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {errno, std::generic_category()};
        }
        if (done == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return {};
}

std::optional<std::string> ReadConsoleLine() {
    std::string line;
    for (;;) {
        char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got <= 0) {
            // A stop signal interrupts the wait (the handlers do not restart
            // reads), and so do the end of the input and a read error.
            return std::nullopt;
        }
        if (c == '\n') {
            return line;
        }
        line.push_back(c);
    }
}

void IgnoreBrokenPipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

void OnStopRequest(StopHandler handler) {
    g_handler = handler;
    g_handlerSet = 1;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART, so that a read waiting for the user's answer ends; the
    // handler is reset after its first call, so a second signal ends the
    // program.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace platform
