#pragma once

#include <filesystem>

namespace platform {

// The user's folder for temporary files: TMPDIR when it names a folder,
// otherwise /tmp. Never empty.
std::filesystem::path GetTempFolder();

} // namespace platform
