/*
 * Declares the sort command's options to the parser and turns the raw strings it fills in into the
 * SortSettings the run works from. AddSortCommand comes first and binds the options; once the
 * command line is parsed, CheckSortOptions converts the UTF-8 text to wide strings and paths,
 * tests the two rules and reports the first fault it meets. The field and placeholder tables
 * decide which rules pass.
 */
#include "cli/SortOptions.h"

#include "cli/Commands.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

const char* const kSortHelpFooter =
    "Collects every .mp3 file among the SOURCE files and below the SOURCE folders\n"
    "(hidden entries and links are passed over), reads its ID3v2 or ID3v1 tag, and\n"
    "moves it to DIR/<folder rule>/<rename rule>.<its extension>. Every move is\n"
    "logged on standard output, one line per file.\n"
    "\n"
    "Rules:\n"
    "  Tag fields: Title, Artist, Album, Comment, Year.\n"
    "  Folder rule: one field for one folder level (Artist), or two fields joined\n"
    "  by \"|\" for two levels (Artist|Album). An empty value makes no level.\n"
    "  Rename rule: any text holding at least one of the placeholders %Title,\n"
    "  %Artist, %Album, %Comment, %Year.\n"
    "  A file whose planned move fails (the name is taken, the folder cannot be\n"
    "  made) goes to the fallback folder DIR/其他 under its present name. Files\n"
    "  without a tag stay where they are. No file is ever replaced or deleted.\n"
    "  After the moves, the emptied SOURCE folders are removed with\n"
    "  --remove-sources, or when you answer y on a terminal; otherwise they stay.\n"
    "  Ctrl+C or SIGTERM stops the run between two files.\n"
    "  With --companions, the files that belong to the music move with it: a\n"
    "  file named as a song with another extension (Song.lrc) follows the song\n"
    "  under its new name; images, .cue, .log, .pdf, .nfo, .m3u, .m3u8 files and\n"
    "  Scans, Artwork or Covers folders go to the folder all the songs of their\n"
    "  folder went to, and stay when those songs went to several folders. Moved\n"
    "  cue sheets and playlists name the moved songs by their new names.\n";

namespace {

// Names are compared whole and with case, so "artist" is no field. The help text and the error
// messages repeat this list and have to change with it.
constexpr std::array<std::wstring_view, 5> kFieldNames = {L"Title", L"Artist", L"Album", L"Comment",
                                                          L"Year"};
constexpr std::array<std::wstring_view, 5> kPlaceholders = {L"%Title", L"%Artist", L"%Album",
                                                            L"%Comment", L"%Year"};

bool IsFieldName(std::wstring_view name) {
    return std::find(kFieldNames.begin(), kFieldNames.end(), name) != kFieldNames.end();
}

// With "Artist|Album" the bar is at 6, giving "Artist" and "Album". The split is at the first bar,
// so "Artist|Album|Year" leaves "Album|Year" as the second name and is refused, as is "Artist|"
// with its empty second half.
bool IsValidFolderRule(std::wstring_view rule) {
    const std::size_t bar = rule.find(L'|');
    if (bar == std::wstring_view::npos) {
        return IsFieldName(rule);
    }
    return IsFieldName(rule.substr(0, bar)) && IsFieldName(rule.substr(bar + 1));
}

// The same test the rename rule manager applies to a rule the user adds.
bool IsValidRenameRule(std::wstring_view rule) {
    // Without a placeholder the rule would give every song the same name. This is a plain search,
    // so "%Titles" passes as well.
    return std::any_of(kPlaceholders.begin(), kPlaceholders.end(), [&](std::wstring_view p) {
        return rule.find(p) != std::wstring_view::npos;
    });
}

// A full path without "." components. ".." is kept as typed, since resolving
// it by text would go wrong when the folder before it is a link.
fs::path FullPath(const fs::path& given) {
    std::error_code ec;
    fs::path full = fs::absolute(given, ec);
    // When absolute fails, the path is used as given and may stay relative.
    if (ec) {
        full = given;
    }
    // Whole components are compared, so a folder named "a..b" does not count. "/music/./new"
    // becomes "/music/new", while "/music/link/../new" comes back untouched, with any "." parts it
    // has.
    const bool climbs =
        std::any_of(full.begin(), full.end(), [](const fs::path& part) { return part == ".."; });
    return climbs ? full : full.lexically_normal();
}

} // namespace

// The parser keeps references to the fields of options and writes to them while parsing, so
// options must outlive the parse. An option that is not given leaves the field's default in place.
// --target is not marked as required here; CheckSortOptions refuses an empty one.
CLI::App* AddSortCommand(CLI::App& app, SortOptions& options) {
    CLI::App* sort = app.add_subcommand("sort", "move and rename music files by their tags");
    sort->add_option("--target", options.target, "the target folder (required)")->type_name("DIR");
    sort->add_option("--folder-rule", options.folderRule,
                     "the folder levels below DIR (default: Artist)")
        ->type_name("RULE");
    sort->add_option("--rename", options.renameRule,
                     "the new file name without its extension (default: \"%Artist - %Title\")")
        ->type_name("RULE");
    sort->add_flag("--id3v1-first", options.id3v1First,
                   "read the ID3v1 tag first (default: ID3v2 first)");
    sort->add_flag("--remove-sources", options.removeSources,
                   "remove the emptied source folders without asking");
    sort->add_flag("--companions", options.companions,
                   "move covers, lyrics, cue sheets, rip logs and playlists with the music");
    sort->add_flag("--dry-run", options.dryRun,
                   "print where each file would go (\"SOURCE\" -> \"DESTINATION\", or 失败); "
                   "change nothing");
    sort->add_option("SOURCE", options.sources, "music files and folders to sort")
        ->type_name("")
        ->required();
    sort->footer(std::string(kSortHelpFooter) + "\n" + kHelpEnvironment + "\n" + kHelpExitCodes);
    return sort;
}

// settings is filled in along the way, so after a false return it may be half set and must not be
// used.
bool CheckSortOptions(const SortOptions& options, SortSettings& settings, std::string& error) {
    if (options.target.empty()) {
        error = "--target DIR is required";
        return false;
    }
    settings.folderRule = platform::Utf8ToWide(options.folderRule);
    settings.renameRule = platform::Utf8ToWide(options.renameRule);
    if (!IsValidFolderRule(settings.folderRule)) {
        error = "--folder-rule must be one of Title, Artist, Album, Comment, Year, "
                "or two of them joined by \"|\"";
        return false;
    }
    if (!IsValidRenameRule(settings.renameRule)) {
        error = "--rename must contain at least one of %Title, %Artist, %Album, %Comment, %Year";
        return false;
    }
    settings.target = FullPath(PathFromArgument(options.target));
    // A file where the target folder should be would fail every move; the
    // user learns it before anything is touched.
    if (const auto target = platform::InspectTarget(settings.target);
        target && target->kind != platform::EntryKind::Folder) {
        error = "--target names a file, not a folder: " + options.target;
        return false;
    }
    // Clearing first keeps a reused settings object from gathering the sources of two calls. A
    // source that does not exist is accepted here.
    settings.sources.clear();
    for (const std::string& source : options.sources) {
        settings.sources.push_back(FullPath(PathFromArgument(source)));
    }
    // The flag is turned round: the option names the exception, the setting the usual order.
    settings.id3v2First = !options.id3v1First;
    settings.removeSources = options.removeSources;
    settings.dryRun = options.dryRun;
    settings.companions = options.companions;
    return true;
}
