#include "cli/Commands.h"
#include "engine/CLogSink.h"
#include "engine/CSimulatedTargetFileSystem.h"
#include "engine/CSortRunHost.h"
#include "engine/CTrackOrganizer.h"
#include "engine/SortThreadProc.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kExitDone = 0;
constexpr int kExitCannotStart = 1;
constexpr int kExitUsage = 2;

constexpr std::array<std::wstring_view, 5> kFieldNames = {L"Title", L"Artist", L"Album", L"Comment",
                                                          L"Year"};
constexpr std::array<std::wstring_view, 5> kPlaceholders = {L"%Title", L"%Artist", L"%Album",
                                                            L"%Comment", L"%Year"};

struct SortOptions {
    fs::path target;
    std::wstring folderRule = L"Artist";
    std::wstring renameRule = L"%Artist - %Title";
    bool id3v2First = true;
    bool removeSources = false;
    bool dryRun = false;
    std::vector<fs::path> sources;
};

bool IsFieldName(std::wstring_view name) {
    return std::find(kFieldNames.begin(), kFieldNames.end(), name) != kFieldNames.end();
}

bool IsValidFolderRule(std::wstring_view rule) {
    const std::size_t bar = rule.find(L'|');
    if (bar == std::wstring_view::npos) {
        return IsFieldName(rule);
    }
    return IsFieldName(rule.substr(0, bar)) && IsFieldName(rule.substr(bar + 1));
}

// The same test the rename rule manager applies to a rule the user adds.
bool IsValidRenameRule(std::wstring_view rule) {
    return std::any_of(kPlaceholders.begin(), kPlaceholders.end(), [&](std::wstring_view p) {
        return rule.find(p) != std::wstring_view::npos;
    });
}

// A full path without "." components. ".." is kept as typed, since resolving
// it by text would go wrong when the folder before it is a link.
fs::path FullPath(const fs::path& given) {
    std::error_code ec;
    fs::path full = fs::absolute(given, ec);
    if (ec) {
        full = given;
    }
    const bool climbs =
        std::any_of(full.begin(), full.end(), [](const fs::path& part) { return part == ".."; });
    return climbs ? full : full.lexically_normal();
}

std::optional<SortOptions> ParseOptions(int argc, char** argv, std::string& error) {
    SortOptions options;
    bool sawTarget = false;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool takesValue = arg == "--target" || arg == "--folder-rule" || arg == "--rename";
        if (!optionsEnded && takesValue) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            const std::string_view value = argv[++i];
            if (arg == "--target") {
                options.target = fs::path(value);
                sawTarget = true;
            } else if (arg == "--folder-rule") {
                options.folderRule = platform::Utf8ToWide(value);
            } else {
                options.renameRule = platform::Utf8ToWide(value);
            }
        } else if (!optionsEnded && arg == "--id3v1-first") {
            options.id3v2First = false;
        } else if (!optionsEnded && arg == "--remove-sources") {
            options.removeSources = true;
        } else if (!optionsEnded && arg == "--dry-run") {
            options.dryRun = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.starts_with("-") && arg != "-") {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        } else {
            options.sources.emplace_back(arg);
        }
    }
    if (!sawTarget || options.target.empty()) {
        error = "--target DIR is required";
        return std::nullopt;
    }
    if (!IsValidFolderRule(options.folderRule)) {
        error = "--folder-rule must be one of Title, Artist, Album, Comment, Year, "
                "or two of them joined by \"|\"";
        return std::nullopt;
    }
    if (!IsValidRenameRule(options.renameRule)) {
        error = "--rename must contain at least one of %Title, %Artist, %Album, %Comment, %Year";
        return std::nullopt;
    }
    if (options.sources.empty()) {
        error = "at least one SOURCE is required";
        return std::nullopt;
    }
    options.target = FullPath(options.target);
    for (fs::path& source : options.sources) {
        source = FullPath(source);
    }
    return options;
}

// Prints the run's log lines as UTF-8 on standard output, exactly as the run
// page shows them, answers the run's questions from the options and the
// terminal, and keeps a progress line on standard error when that is a
// terminal. Names that are not valid UTF-8 print as their own bytes.
class ConsoleSortHost : public CSortRunHost, public CLogSink {
public:
    ConsoleSortHost(const SortOptions& options, const CTrackOrganizer& organizer)
        : m_options(options), m_organizer(organizer), m_showProgress(isatty(STDERR_FILENO) != 0),
          m_stdoutIsTerminal(isatty(STDOUT_FILENO) != 0) {}

    ~ConsoleSortHost() override { ClearProgress(); }

    void PrintLine(const std::wstring& line) {
        if (m_stdoutIsTerminal) {
            ClearProgress();
        }
        std::string bytes = platform::WideToUtf8(line);
        bytes.push_back('\n');
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }

    int GetSourceCount() override { return static_cast<int>(m_options.sources.size()); }

    SortSource GetSource(int index) override {
        if (index < 0 || index >= GetSourceCount()) {
            return {};
        }
        const fs::path& path = m_options.sources[static_cast<std::size_t>(index)];
        std::error_code ec;
        return {path, fs::is_directory(path, ec)};
    }

    void AddLogLine(const std::wstring& line) override { PrintLine(line); }

    void PostLogLine(const std::wstring& line) override {
        PrintLine(line);
        const std::size_t total = m_organizer.GetTrackList().GetCount();
        if (total > 0) {
            ++m_moved;
            ShowProgress("正在移动 " + std::to_string(m_moved) + "/" + std::to_string(total));
        }
    }

    void OnSourceCollected(int index, std::int32_t fileCount) override {
        ShowProgress("正在读取 " + std::to_string(index + 1) + "/" +
                     std::to_string(GetSourceCount()) + " 个来源, " + std::to_string(fileCount) +
                     " 个音乐文件");
    }

    bool AskRemoveSources() override {
        std::fflush(stdout);
        if (m_options.removeSources) {
            return true;
        }
        if (isatty(STDIN_FILENO) == 0) {
            return false;
        }
        ClearProgress();
        for (;;) {
            std::fputs("删除来源文件夹？(y/n) ", stderr);
            std::array<char, 64> answer{};
            if (std::fgets(answer.data(), static_cast<int>(answer.size()), stdin) == nullptr) {
                return false;
            }
            if (answer[0] == 'y' || answer[0] == 'Y') {
                return true;
            }
            if (answer[0] == 'n' || answer[0] == 'N') {
                return false;
            }
        }
    }

    void OnSortDone() override {
        ClearProgress();
        std::fflush(stdout);
    }

private:
    // Redrawn at most ten times a second: a terminal is slower than a sort.
    void ShowProgress(const std::string& text) {
        if (!m_showProgress) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (m_progressShown && now - m_lastProgress < std::chrono::milliseconds(100)) {
            return;
        }
        std::fflush(stdout);
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
        std::fflush(stderr);
        m_lastProgress = now;
        m_progressShown = true;
    }

    void ClearProgress() {
        if (m_progressShown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            m_progressShown = false;
        }
    }

    const SortOptions& m_options;
    const CTrackOrganizer& m_organizer;
    bool m_showProgress;
    bool m_stdoutIsTerminal;
    bool m_progressShown = false;
    std::chrono::steady_clock::time_point m_lastProgress;
    std::size_t m_moved = 0;
};

std::wstring Quoted(const fs::path& path) {
    return L"\"" + platform::PathToWide(path) + L"\"";
}

// Collects and plans like a run, then runs the move decision over a simulated
// disk and prints where every tagged file would go, without making a folder
// or moving a file.
int RunDry(CTrackOrganizer& organizer, ConsoleSortHost& host) {
    for (int i = 0; i < host.GetSourceCount(); ++i) {
        const SortSource source = host.GetSource(i);
        if (source.isFolder) {
            organizer.AddFolder(source.path);
        } else {
            organizer.AddFile(source.path);
        }
    }
    organizer.BuildTrackList();
    if (!organizer.IsPathListHealthy()) {
        host.PrintLine(L"路径列表文件出错，整理已中止");
        return kExitCannotStart;
    }
    CSimulatedTargetFileSystem simulated;
    organizer.MoveTracks(simulated, [&host](const TrackEntry& entry, const MoveOutcome& outcome) {
        const fs::path source(entry.sourcePath);
        host.PrintLine(Quoted(source) + L" -> " +
                       (outcome.Succeeded() ? Quoted(outcome.destination) : L"失败"));
    });
    std::fflush(stdout);
    return kExitDone;
}

void PrintUsage() {
    std::fputs("usage: tunebrisk-cli sort --target DIR [--folder-rule RULE] [--rename RULE]\n"
               "                          [--id3v1-first] [--remove-sources] [--dry-run] "
               "SOURCE...\n",
               stderr);
}

} // namespace

int RunSortCommand(int argc, char** argv) {
    std::string error;
    const std::optional<SortOptions> options = ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "sort: %s\n", error.c_str());
        PrintUsage();
        return kExitUsage;
    }
    CTrackOrganizer organizer;
    ConsoleSortHost host(*options, organizer);
    if (!options->dryRun) {
        host.AddLogLine(L"Tunebrisk 0.2 音乐整理软件");
    }
    if (!organizer.OpenPathList(&host)) {
        std::fflush(stdout);
        return kExitCannotStart;
    }
    organizer.SetFolderRule(options->folderRule);
    organizer.SetRenameRule(options->renameRule);
    organizer.SetTargetFolder(options->target);
    organizer.SetTagOrder(options->id3v2First);
    if (options->dryRun) {
        return RunDry(organizer, host);
    }
    // Only a run that went through every phase has dealt with every file.
    return SortThreadProc(organizer, host) == SortOutcome::Finished ? kExitDone : kExitCannotStart;
}
