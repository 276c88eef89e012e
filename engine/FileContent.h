#pragma once

#include <filesystem>

// True only when both files could be read to their ends and hold the same
// bytes.
bool SameFileContent(const std::filesystem::path& a, const std::filesystem::path& b);
