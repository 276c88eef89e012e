#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// What `tunebrisk-cli sort` was asked to do.
struct SortOptions {
    std::string target;
    std::string folderRule = "Artist";
    std::string renameRule = "%Artist - %Title";
    bool id3v1First = false;
    bool removeSources = false;
    bool dryRun = false;
    bool companions = false;
    std::vector<std::string> sources;
};

// The same settings, checked and ready for the engine.
struct SortSettings {
    std::filesystem::path target;
    std::wstring folderRule;
    std::wstring renameRule;
    bool id3v2First = true;
    bool removeSources = false;
    bool dryRun = false;
    bool companions = false;
    std::vector<std::filesystem::path> sources;
};

CLI::App* AddSortCommand(CLI::App& app, SortOptions& options);
// False, with the reason, when the options do not make a run: no target, or
// a rule the settings page would not produce either. The parser itself
// refuses a command line without a source.
bool CheckSortOptions(const SortOptions& options, SortSettings& settings, std::string& error);
// The help text of the sort command that follows its list of options.
extern const char* const kSortHelpFooter;

int RunSortCommand(const SortSettings& settings);
