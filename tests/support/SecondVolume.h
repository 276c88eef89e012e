#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A folder on another volume than the usual temporary folder, for moves
// across volumes: TUNEBRISK_TEST_SECOND_VOLUME names it (on Windows a drive
// such as "D:\", which the test command maps to another filesystem under
// Wine); when it is unset, the shared-memory filesystem /dev/shm where there
// is one. Nothing, with the reason in whyNot, when neither names a folder or
// the folder lies on the temporary folder's own volume (as /dev/shm does on a
// system that mounts no filesystem of its own there).
std::optional<std::filesystem::path> SecondVolume(std::string& whyNot);
