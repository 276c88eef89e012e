#pragma once

#include <filesystem>
#include <optional>

// A folder on another volume than the usual temporary folder, for moves
// across volumes: TUNEBRISK_TEST_SECOND_VOLUME names it (on Windows a drive
// such as "D:\", which the test command maps to another filesystem under
// Wine); when it is unset, the shared-memory filesystem /dev/shm where there
// is one. Nothing when neither names a folder.
std::optional<std::filesystem::path> SecondVolume();
