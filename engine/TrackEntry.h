#pragma once

#include <filesystem>
#include <string>

// The plan for one music file: where it is, which folder it goes to and the
// name it gets there.
struct TrackEntry {
    std::wstring newFileName;                // substituted rename rule, ".", extension
    std::filesystem::path destinationFolder; // target folder plus one or two levels
    std::filesystem::path sourcePath;        // as read back from the path list file
    std::wstring extension;                  // without the dot, case kept
};
