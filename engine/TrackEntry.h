#pragma once

#include "engine/SeenContent.h"

#include <filesystem>
#include <optional>
#include <string>

// The plan for one music file: where it is, which folder it goes to and the
// name it gets there. A run holds one for every file it sorts, so the two
// paths are kept in the system's own form: a std::filesystem::path also keeps
// a parsed list of its parts, several times the size of the text itself.
struct TrackEntry {
    std::wstring newFileName;                             // substituted rename rule, ".", extension
    std::filesystem::path::string_type destinationFolder; // target folder plus one or two levels
    std::filesystem::path::string_type sourcePath;        // as read back from the path list file
    std::wstring extension;                               // without the dot, case kept
    std::optional<SeenContent> content;                   // the file as its tags were read
};
