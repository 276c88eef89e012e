#include "cli/Commands.h"
#include "engine/TrackTags.h"
#include "platform/TextCodec.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

struct TagsOptions {
    bool id3v1First = false;
    std::vector<std::string> files;
};

bool ParseTagsOptions(int argc, char** argv, TagsOptions& options) {
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--id3v1-first") {
            options.id3v1First = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "tags: unknown option %s\n", arg.c_str());
            return false;
        } else {
            options.files.push_back(arg);
        }
    }
    if (options.files.empty()) {
        std::fputs("usage: tunebrisk-cli tags [--id3v1-first] FILE...\n", stderr);
        return false;
    }
    return true;
}

const char* SourceName(TagSource source) {
    return source == TagSource::Id3v2 ? "ID3v2" : "ID3v1";
}

// One line per file: its tag in the order the sorting run reads them, the
// five fields (empty without a tag), and the encoding of the tag's legacy
// text when it has any.
Json DescribeFile(const std::string& file, bool id3v1First) {
    const TrackTags tags = ReadTrackTags(std::filesystem::path(file), !id3v1First);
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

int RunTagsCommand(int argc, char** argv) {
    TagsOptions options;
    if (!ParseTagsOptions(argc, argv, options)) {
        return 2;
    }
    for (const std::string& file : options.files) {
        // A path given in another encoding than UTF-8 is printed with
        // replacement characters rather than failing the whole listing.
        std::cout << DescribeFile(file, options.id3v1First)
                         .dump(-1, ' ', false, Json::error_handler_t::replace)
                  << '\n';
    }
    std::cout.flush();
    return 0;
}
