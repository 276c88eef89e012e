#pragma once

#include <filesystem>
#include <optional>

// A folder on another volume than the usual temporary folder, for moves
// across volumes: TUNEBRISK_TEST_SECOND_VOLUME names it (on Windows a drive
// such as "D:\", which the test command maps to another filesystem under
// Wine); nothing when the variable is unset or names no folder.
std::optional<std::filesystem::path> SecondVolume();
