/*
 * Sets up the command line, parses it and hands over to one of the four commands, whose result
 * becomes the process exit code. Where a command has options, its Add function binds them to a
 * local in main, the parse fills them, and the matching Run function works from them. Help and
 * version requests end in the parser's own exit; faulty arguments, whether found by the parser or
 * by CheckSortOptions, end in RefuseArguments with code 2. Help texts shared with the command
 * files are defined here as well.
 */
#include "cli/Commands.h"
#include "cli/SortOptions.h"
#include "platform/Console.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

// The extern declaration in cli/Commands.h gives this constant external linkage; a const pointer
// at namespace scope would otherwise be private to this file, and the commands that show the text
// would not link.
const char* const kHelpEnvironment =
    "Environment:\n"
    "  TUNEBRISK_CODEPAGE  the encoding of tag text stored in a legacy code page,\n"
    "                      for example CP1252, BIG5, SHIFT_JIS; unset or \"auto\":\n"
    "                      chosen per tag among UTF-8, GB18030, Big5, Shift_JIS\n"
    "                      and Windows-1252\n"
    "  XDG_STATE_HOME      (POSIX) the journals of runs go to\n"
    "                      $XDG_STATE_HOME/tunebrisk/journal; by default\n"
    "                      ~/.local/state/tunebrisk/journal\n"
    "  LOCALAPPDATA        (Windows) the journals go to %LOCALAPPDATA%\\Tunebrisk\\journal\n"
    "  TUNEBRISK_NO_JOURNAL  1: sorts keep no journal and cannot be undone\n"
    "  TUNEBRISK_READ_AHEAD  how many files' tags a sort may read at once, 1 to\n"
    "                      256 (default 64; 1: one at a time, no threads)\n";

const char* const kHelpExitCodes =
    "Exit status:\n"
    "  0  the command finished (sort: every tagged file has its log line)\n"
    "  1  sort: the run was stopped (Ctrl+C, SIGTERM, a log line that could not\n"
    "     be written), the path list file or the journal failed, or the run\n"
    "     could not start; undo: some files stayed where the run put them\n"
    "  2  bad arguments (undo: also no such run)\n"
    "  3  sort: the run finished, but at least one file stayed at its source\n"
    "     because its move failed (\"失败\"; the reason is on standard error);\n"
    "     with --dry-run: would stay\n";

namespace {

// Follows the fault line whenever arguments are refused; the longer kCommandsHelp belongs to
// --help.
constexpr const char* kUsage =
    "usage: tunebrisk-cli tags [--id3v1-first] FILE...\n"
    "       tunebrisk-cli sort --target DIR [--folder-rule RULE] [--rename RULE]\n"
    "                          [--id3v1-first] [--remove-sources] [--dry-run] SOURCE...\n"
    "       tunebrisk-cli runs\n"
    "       tunebrisk-cli undo [--dry-run] [RUN]\n"
    "       tunebrisk-cli --help | --version\n";

constexpr const char* kCommandsHelp =
    "Commands:\n"
    "  tunebrisk-cli tags [--id3v1-first] FILE...\n"
    "    Prints the tag of each FILE as one JSON line.\n"
    "    --id3v1-first       read the ID3v1 tag first (default: ID3v2 first)\n"
    "\n"
    "  tunebrisk-cli sort --target DIR [options] SOURCE...\n"
    "    Moves and renames the music files below DIR by their tags.\n"
    "    --target DIR        the target folder (required)\n"
    "    --folder-rule RULE  the folder levels below DIR (default: Artist)\n"
    "    --rename RULE       the new file name without its extension\n"
    "                        (default: \"%Artist - %Title\")\n"
    "    --id3v1-first       read the ID3v1 tag first (default: ID3v2 first)\n"
    "    --remove-sources    remove the emptied source folders without asking\n"
    "    --companions        move covers, lyrics, cue sheets, rip logs and\n"
    "                        playlists with the music\n"
    "    --dry-run           print where each file would go; change nothing\n"
    "\n"
    "  tunebrisk-cli runs\n"
    "    Lists the runs kept in the journal folder, the newest first.\n"
    "\n"
    "  tunebrisk-cli undo [--dry-run] [RUN]\n"
    "    Takes a run back (RUN: a journal file, or \"last\", the default).\n"
    "    --dry-run           print what would go back; change nothing\n"
    "\n"
    "Run \"tunebrisk-cli COMMAND --help\" for the details of one command.\n";

// Bad arguments: one line naming the command and the fault, then the usage,
// both on standard error.
int RefuseArguments(const std::string& command, const std::string& message) {
    std::cerr << (command.empty() ? "tunebrisk-cli" : command) << ": " << message << '\n' << kUsage;
    return kExitUsage;
}

// Lets the fault messages ask, after a failed parse, which command had been reached.
struct ParsedCommands {
    const CLI::App* tags;
    const CLI::App* sort;
    const CLI::App* runs;
    const CLI::App* undo;
};

// Empty when no command word was recognised, which RefuseArguments turns into the program's name
// and DescribeFault takes as the sign of a mistyped command.
std::string ParsedCommand(const ParsedCommands& c) {
    return c.sort->parsed()   ? "sort"
           : c.tags->parsed() ? "tags"
           : c.runs->parsed() ? "runs"
           : c.undo->parsed() ? "undo"
                              : "";
}

// The parser reports a mistyped command, or an unknown option before the
// command, as a missing command; the user is told which word was not
// understood instead.
std::string DescribeFault(const CLI::ParseError& e, const ParsedCommands& commands, int argc,
                          char** argv) {
    // The parser throws RequiredError for a missing SOURCE too, but then a command has been
    // reached and the parser's own message fits.
    if (dynamic_cast<const CLI::RequiredError*>(&e) == nullptr ||
        !ParsedCommand(commands).empty()) {
        return e.what();
    }
    // `tunebrisk-cli srot a.mp3` stops at index 1 and gives: unknown command "srot". Empty words
    // are skipped because front() on an empty string is undefined; with no word left, the parser's
    // message stands.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.empty()) {
            continue;
        }
        return (arg.front() == '-' ? "unknown option \"" : "unknown command \"") + arg +
               "\" (the commands are tags, sort, runs and undo)";
    }
    return e.what();
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app("Tunebrisk sorts an MP3 collection by its ID3 tags.", "tunebrisk-cli");
    // The two literals are joined at compile time, so TUNEBRISK_VERSION has to be a string
    // literal.
    app.set_version_flag("--version", "tunebrisk-cli " TUNEBRISK_VERSION);
    // Exactly one command per call; the final return of main relies on it.
    app.require_subcommand(1, 1);
    TagsOptions tagsOptions;
    SortOptions sortOptions;
    CLI::App* tags = AddTagsCommand(app, tagsOptions);
    CLI::App* sort = AddSortCommand(app, sortOptions);
    UndoOptions undoOptions;
    // Braces evaluate left to right, so runs is registered before undo.
    const ParsedCommands commands{tags, sort, AddRunsCommand(app),
                                  AddUndoCommand(app, undoOptions)};
    app.footer(std::string(kCommandsHelp) + "\n" + kSortHelpFooter + "\n" + kHelpEnvironment +
               "\n" + kHelpExitCodes);
    platform::PrepareConsole();
    const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
    // These point into arguments, which must stay alive and unchanged until the parse is over.
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    // The three requests derive from ParseError, so they have to be caught before it; otherwise
    // --help would be refused as a bad argument and return 2 instead of 0.
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return RefuseArguments(ParsedCommand(commands), DescribeFault(e, commands, argc, argv));
    }
    if (sort->parsed()) {
        SortSettings settings;
        std::string error;
        // Faults the parser does not look for, such as a bad rule, are reported in the same form
        // as its own.
        if (!CheckSortOptions(sortOptions, settings, error)) {
            return RefuseArguments("sort", error);
        }
        return RunSortCommand(settings);
    }
    if (commands.runs->parsed()) {
        return RunRunsCommand();
    }
    if (commands.undo->parsed()) {
        return RunUndoCommand(undoOptions);
    }
    // The one command left, since a parse without a command has thrown.
    return RunTagsCommand(tagsOptions);
}
