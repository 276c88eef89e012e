#pragma once

#include "platform/PathText.h"
#include "platform/TextCodec.h"

#include <filesystem>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// The commands of the console front end. Each adds itself, with its options
// and help text, to the command line, and runs once the command line has
// been read; a run returns the process exit code.

struct TagsOptions {
    bool id3v1First = false;
    std::vector<std::string> files;
};

CLI::App* AddTagsCommand(CLI::App& app, TagsOptions& options);
int RunTagsCommand(const TagsOptions& options);

// `tunebrisk-cli runs` lists the journals of earlier runs; `tunebrisk-cli
// undo` takes one run back.
struct UndoOptions {
    bool dryRun = false;
    std::string run = "last";
};

CLI::App* AddRunsCommand(CLI::App& app);
int RunRunsCommand();
CLI::App* AddUndoCommand(CLI::App& app, UndoOptions& options);
int RunUndoCommand(const UndoOptions& options);

// A path given on the command line, which arrives as UTF-8 (on POSIX as the
// bytes typed, which the conversion keeps).
inline std::filesystem::path PathFromArgument(const std::string& argument) {
    return platform::WideToPath(platform::Utf8ToWide(argument));
}

// Exit codes shared by the commands.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// sort: the run finished, but at least one file stayed at its source after
// a failed move (with --dry-run: would stay).
constexpr int kExitMovesFailed = 3;

// Parts of the help text that more than one command shows.
extern const char* const kHelpEnvironment;
extern const char* const kHelpExitCodes;
