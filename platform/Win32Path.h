#pragma once

#include <filesystem>
#include <string>

// Windows-only helpers of the Win32 siblings; nothing outside platform/
// includes this header.
namespace platform {

// The path in a form every Win32 file function takes whatever its length.
// Short paths are passed as they are, so that the system's usual name rules
// apply; a path too long for those functions is made absolute and given the
// "\\?\" prefix that lifts the MAX_PATH limit.
std::wstring SystemPath(const std::filesystem::path& path);

// The same for a folder search pattern: the folder followed by "\*".
std::wstring SystemSearchPattern(const std::filesystem::path& folder);

} // namespace platform
