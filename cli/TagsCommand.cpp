#include "cli/Commands.h"
#include "platform/TextCodec.h"
#include "tags/CId3v1Tag.h"
#include "tags/CId3v2Tag.h"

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
    "the fields \"Title\", \"Artist\", \"Album\", \"Comment\", \"Year\". The second\n"
    "tag is read only when the file has no tag of the first kind, as a sort does.\n"
    "A file that cannot be opened (missing, a folder, a pipe) gets \"error\".\n";

template <typename Tag> void PutFields(Json& line, const Tag& tag) {
    line["Title"] = platform::WideToUtf8(tag.GetTitle());
    line["Artist"] = platform::WideToUtf8(tag.GetArtist());
    line["Album"] = platform::WideToUtf8(tag.GetAlbum());
    line["Comment"] = platform::WideToUtf8(tag.GetComment());
    line["Year"] = platform::WideToUtf8(tag.GetYear());
}

// Reads one kind of tag into the line; returns the reader's result.
template <typename Tag>
int ReadInto(Json& line, const std::filesystem::path& path, const char* name) {
    Tag tag;
    const int result = tag.Read(path);
    if (result == 2) {
        line["tag"] = name;
        PutFields(line, tag);
    }
    return result;
}

// Reads the tags in the order the sorting run uses: the second reader only
// when the first finds no tag.
Json DescribeFile(const std::string& file, bool id3v1First) {
    Json line;
    line["path"] = file;
    line["tag"] = nullptr;
    const std::filesystem::path path = PathFromArgument(file);
    const int first = id3v1First ? ReadInto<CId3v1Tag>(line, path, "ID3v1")
                                 : ReadInto<CId3v2Tag>(line, path, "ID3v2");
    if (first == 1) {
        id3v1First ? ReadInto<CId3v2Tag>(line, path, "ID3v2")
                   : ReadInto<CId3v1Tag>(line, path, "ID3v1");
    }
    if (line["tag"].is_null()) {
        PutFields(line, CId3v2Tag());
    }
    if (first == 0) {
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
