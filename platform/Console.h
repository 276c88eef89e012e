#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The console of a command-line program: its three standard streams and the
// signals by which a user or the system asks it to stop. A sibling for
// another system maps these onto its own console (on Windows: the standard
// handles, and Ctrl+C, Ctrl+Break and the close of the console window as stop
// requests).
namespace platform {

enum class ConsoleStream { Input, Output, Error };

// Readies the console for the program's text; call first in main. Windows:
// text written through the C library (help texts) is taken as UTF-8, and the
// cursor codes of the progress line work. Elsewhere there is nothing to do.
void PrepareConsole();

// The command line, program name first, as UTF-8. POSIX hands over the
// bytes that were typed; Windows takes the wide command line, so that every
// name arrives whole whatever the console's code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

bool IsTerminal(ConsoleStream stream);

// Writes every byte to the output or error stream, going on after a signal
// has interrupted the write. Fails, and never ends the program, when the
// stream is gone (a reader that closed its end of a pipe) or full.
std::error_code WriteToConsole(ConsoleStream stream, std::string_view bytes);

// One line typed on the input, without its line end. Nothing at the end of
// the input, on a read error, or when a stop signal arrives while waiting.
std::optional<std::string> ReadConsoleLine();

// A write to a closed pipe fails with an error instead of ending the program.
void IgnoreBrokenPipe();

// Calls handler when the user or the system asks the program to stop
// (POSIX: SIGINT, SIGTERM). The handler runs inside the signal, so it may
// only store into lock-free atomics. Once one stop has been asked for, the
// next one ends the program at once, as a user pressing Ctrl+C twice
// expects. A blocking read of the console input is interrupted by the stop.
using StopHandler = void (*)();
void OnStopRequest(StopHandler handler);

} // namespace platform
