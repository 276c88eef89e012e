#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// Removes the regular file at path when it is a copy of the file at original:
// another file (not a second name of the same one) of the same size and
// modification time, holding the same bytes. What is compared is what goes:
// the file is opened once, claimed against other runs of this program
// (FileLock.h), compared through that handle, set aside under a private name,
// checked to be still that very file, unchanged, and only then deleted; a
// file that changed or was replaced meanwhile keeps its name. A link is
// never followed at either path.
//
// std::errc::device_or_resource_busy when another run holds the file or it
// changed, std::errc::invalid_argument when it is no copy of original (or
// either is no regular file), and the system's error when a file cannot be
// opened or removed.
std::error_code RemoveDuplicate(const std::filesystem::path& path,
                                const std::filesystem::path& original);

} // namespace platform
