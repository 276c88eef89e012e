#pragma once

#include <filesystem>

// True only when both files could be read to their ends and hold the same
// bytes.
bool SameFileContent(const std::filesystem::path& a, const std::filesystem::path& b);

// True when copy is another file than original (not one file under two
// names) of the same size and modification time and the same bytes: what a
// move across volumes leaves when it is cut off before the source goes.
bool IsCopyOf(const std::filesystem::path& copy, const std::filesystem::path& original);
