#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// The folder where this program keeps what it must remember about the
// user's runs: "$XDG_STATE_HOME/tunebrisk" (by default
// "~/.local/state/tunebrisk") on POSIX, "%LOCALAPPDATA%\Tunebrisk" on
// Windows. It is not made here. Nothing when the system names no such place
// (no home folder, a relative XDG_STATE_HOME that the rule says to ignore
// and no home to fall back on).
std::optional<std::filesystem::path> UserStateFolder();

} // namespace platform
