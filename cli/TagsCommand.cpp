#include "cli/Commands.h"
#include "platform/TextCodec.h"
#include "tags/CId3v1Tag.h"
#include "tags/CId3v2Tag.h"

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
    const std::filesystem::path path(file);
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
