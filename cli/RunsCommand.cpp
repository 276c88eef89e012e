/*
 * Lists the journals of earlier runs. The folder is looked up first, then each journal is read in
 * the order ListJournals gives and turned into one line. The whole text is written in a single
 * call, whose result decides the exit code.
 */
#include "cli/Commands.h"
#include "journal/JournalContents.h"
#include "journal/JournalFolder.h"
#include "platform/Console.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

#include <CLI/CLI.hpp>
#include <string>

namespace {

constexpr const char* kRunsFooter =
    "Lists the runs that kept a journal, the newest first, one line each: the\n"
    "time the run started (UTC), the number of files it moved, whether it has been\n"
    "undone, its target folder and its journal file (which `tunebrisk-cli undo`\n"
    "takes). Every sort that is not a dry run keeps a journal, in\n"
    "$XDG_STATE_HOME/tunebrisk/journal (by default ~/.local/state/tunebrisk/journal)\n"
    "on POSIX and in %LOCALAPPDATA%\\Tunebrisk\\journal on Windows, unless\n"
    "TUNEBRISK_NO_JOURNAL=1 is set.\n";

// The order of the tests matters: a run that was cut off but has undoEnded set reads "partly
// undone", since ended is looked at last.
std::string StateOf(const JournalContents& run) {
    if (run.IsUndone()) {
        return "undone";
    }
    if (run.undoEnded) {
        return "partly undone";
    }
    return run.ended ? "not undone" : "not undone (cut off)";
}

std::string Utf8(const std::wstring& text) {
    return platform::WideToUtf8(text);
}

} // namespace

CLI::App* AddRunsCommand(CLI::App& app) {
    CLI::App* runs = app.add_subcommand("runs", "list the runs that can be taken back");
    runs->footer(kRunsFooter);
    return runs;
}

int RunRunsCommand() {
    const auto folder = JournalFolder();
    if (!folder) {
        platform::WriteToConsole(platform::ConsoleStream::Error,
                                 "runs: no state folder (set HOME or XDG_STATE_HOME)\n");
        return kExitFailed;
    }
    std::string out;
    for (const std::filesystem::path& file : ListJournals(*folder)) {
        std::error_code ec;
        const auto run = ReadJournal(file, ec);
        // A file that does not read as a journal is left out without a message; if none reads, the
        // listing says there are no runs.
        if (!run) {
            continue;
        }
        out += Utf8(run->time) + "  " + std::to_string(run->MovedCount()) + " moved  " +
               StateOf(*run) + "  \"" + Utf8(platform::NativeToWide(run->target)) + "\"  " +
               Utf8(platform::PathToWide(file)) + "\n";
    }
    if (out.empty()) {
        out = "no runs in " + Utf8(platform::PathToWide(*folder)) + "\n";
    }
    // WriteToConsole yields a true value on failure, hence the seemingly reversed choice.
    return platform::WriteToConsole(platform::ConsoleStream::Output, out) ? kExitFailed : kExitDone;
}
