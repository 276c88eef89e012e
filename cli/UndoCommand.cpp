/*
 * Takes one journaled run back. The RUN argument is resolved to a journal file, the file is read
 * into a JournalContents, and that is handed to CUndoRun, which reports through a ConsoleLog.
 * Problems before that point go through Refuse and end with exit code 2; afterwards the outcome
 * and the log together decide between 0 and 1.
 */
#include "cli/Commands.h"
#include "engine/CLogSink.h"
#include "journal/CUndoRun.h"
#include "journal/JournalContents.h"
#include "journal/JournalFolder.h"
#include "platform/Console.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

#include <CLI/CLI.hpp>
#include <string>

namespace {

constexpr const char* kUndoFooter =
    "Takes a run back from its journal, the last action first: each file the run\n"
    "moved goes back to where it was, when it is still the very file the run moved\n"
    "(same file, size and modification time) and its old place is free; otherwise\n"
    "it stays and a line says why. Source folders the run removed are made again;\n"
    "folders it made are removed when empty. Nothing is overwritten or deleted.\n"
    "An undo that was cut off goes on where it stopped when run again; a run taken\n"
    "back whole is not touched again.\n"
    "RUN is a journal file as `tunebrisk-cli runs` lists it, or \"last\" (the\n"
    "default) for the newest run.\n"
    "A run still going on (its journal held by it) is not touched.\n"
    "Exit status: 0 every file went back (or the run was undone before), 1 some\n"
    "stayed, the run is still going on or the journal could not be written,\n"
    "2 bad arguments or no such run.\n";

// Prints each line as UTF-8 on standard output, as the sort does.
class ConsoleLog : public CLogSink {
public:
    void PostLogLine(const std::wstring& line) override {
        if (platform::WriteToConsole(platform::ConsoleStream::Output,
                                     platform::WideToUtf8(line) + "\n")) {
            // Stays set once a line is lost; later successful writes do not clear it.
            m_failed = true;
        }
    }
    bool Failed() const { return m_failed; }

private:
    bool m_failed = false;
};

int Refuse(const std::string& message) {
    platform::WriteToConsole(platform::ConsoleStream::Error, "undo: " + message + "\n");
    return kExitUsage;
}

std::optional<std::filesystem::path> ChooseJournal(const std::string& run, std::string& error) {
    // Any other text is taken as a path and not checked here; ReadJournal finds out. A journal
    // file actually named "last" can be given as "./last".
    if (run != "last") {
        return PathFromArgument(run);
    }
    const auto folder = JournalFolder();
    if (!folder) {
        error = "no state folder (set HOME or XDG_STATE_HOME)";
        return std::nullopt;
    }
    const auto journals = ListJournals(*folder);
    if (journals.empty()) {
        error = "no run to take back in " + platform::WideToUtf8(platform::PathToWide(*folder));
        return std::nullopt;
    }
    // The newest run, as the list starts with it.
    return journals.front();
}

} // namespace

CLI::App* AddUndoCommand(CLI::App& app, UndoOptions& options) {
    CLI::App* undo = app.add_subcommand("undo", "take a run back: put its files where they were");
    undo->add_flag("--dry-run", options.dryRun, "print what would go back; change nothing");
    undo->add_option("RUN", options.run, "a journal file, or \"last\" (the default)");
    undo->footer(kUndoFooter);
    return undo;
}

int RunUndoCommand(const UndoOptions& options) {
    // On POSIX a reader that goes away (`| head`) would otherwise kill the undo halfway; now the
    // write fails and the log remembers it.
    platform::IgnoreBrokenPipe();
    std::string error;
    const auto file = ChooseJournal(options.run, error);
    if (!file) {
        return Refuse(error);
    }
    std::error_code ec;
    std::optional<JournalContents> run = ReadJournal(*file, ec);
    if (!run) {
        return Refuse("not a run's journal: \"" +
                      platform::WideToUtf8(platform::PathToWide(*file)) + "\"");
    }
    // Declared before undo, which is given a reference to it, so the log is destroyed last.
    ConsoleLog log;
    CUndoRun undo(std::move(*run), log);
    const UndoOutcome outcome = undo.Run(options.dryRun);
    // A run undone earlier counts as success, so repeating the command gives 0. A lost line gives
    // 1 even when every file went back.
    const bool wentBack = outcome == UndoOutcome::Complete || outcome == UndoOutcome::AlreadyUndone;
    return wentBack && !log.Failed() ? kExitDone : kExitFailed;
}
