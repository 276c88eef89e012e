#include "cli/Commands.h"
#include "engine/TrackTags.h"
#include "platform/TextCodec.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kTagsHelpFooter =
    "Prints one JSON line per FILE, in the order given: \"path\", \"tag\" (the tag\n"
    "that was read, \"ID3v2\" or \"ID3v1\", or null when the file has neither) and\n"
    "the fields \"Title\", \"Artist\", \"Album\", \"Comment\", \"Year\", then\n"
    "\"legacyEncoding\": the encoding the tag's legacy text was decoded with, absent\n"
    "when it has none. The second tag is read only when the file has no tag of the\n"
    "first kind, as a sort does.\n"
    "A file that cannot be opened (missing, a folder, a pipe) gets \"error\".\n";

const char* SourceName(TagSource source) {
    return source == TagSource::Id3v2 ? "ID3v2" : "ID3v1";
}

// One line per file: its tag in the order the sorting run reads them, the
// five fields (empty without a tag), and the encoding of the tag's legacy
// text when it has any.
Json DescribeFile(const std::string& file, bool id3v1First) {
    const TrackTags tags = ReadTrackTags(PathFromArgument(file), !id3v1First, false);
    Json line;
    line["path"] = file;
    line["tag"] = tags.source == TagSource::None ? Json(nullptr) : Json(SourceName(tags.source));
    line["Title"] = platform::WideToUtf8(tags.fields.title);
    line["Artist"] = platform::WideToUtf8(tags.fields.artist);
    line["Album"] = platform::WideToUtf8(tags.fields.album);
    line["Comment"] = platform::WideToUtf8(tags.fields.comment);
    line["Year"] = platform::WideToUtf8(tags.fields.year);
    if (!tags.legacyEncoding.empty()) {
        line["legacyEncoding"] = tags.legacyEncoding;
    }
    if (tags.unreadable) {
        line["error"] = "cannot open the file";
    }
    return line;
}

} // namespace

CLI::App* AddTagsCommand(CLI::App& app, TagsOptions& options) {
    CLI::App* tags = app.add_subcommand("tags", "print the tags of music files as JSON lines");
    tags->add_flag("--id3v1-first", options.id3v1First,
                   "read the ID3v1 tag first (default: ID3v2 first)");
    tags->add_option("FILE", options.files, "music files to read")->required()->type_name("");
    tags->footer(std::string(kTagsHelpFooter) + "\n" + kHelpEnvironment + "\n" + kHelpExitCodes);
    return tags;
}

int RunTagsCommand(const TagsOptions& options) {
    for (const std::string& file : options.files) {
        // A path given in another encoding than UTF-8 is printed with
        // replacement characters rather than failing the whole listing.
        std::cout << DescribeFile(file, options.id3v1First)
                         .dump(-1, ' ', false, Json::error_handler_t::replace)
                  << '\n';
    }
    std::cout.flush();
    return kExitDone;
}
