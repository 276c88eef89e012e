#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// True when an entry of exactly this name exists; a symbolic link counts as an
// entry whether or not its target exists. No wildcard matching.
bool PathExists(const std::filesystem::path& path);

// Creates one folder; fails when anything exists at the path or the parent is
// missing.
bool CreateOneFolder(const std::filesystem::path& path);

// Removes one empty folder; never removes a file, a link or a folder that
// still holds anything.
bool RemoveEmptyFolder(const std::filesystem::path& path);

// Moves a file to a new name and never replaces an existing entry there.
// Within one filesystem this is one atomic rename. Across filesystems the data
// goes to a temporary file beside the destination, is flushed and checked,
// and is renamed into place before the source is deleted, so an interruption
// at any moment leaves the file at its source, at its destination, or both,
// and at most a stray temporary copy whose name starts with ".tunebrisk-".
// Across filesystems only a regular file is moved; anything else is refused.
// A taken destination gives std::errc::file_exists.
std::error_code MoveFileNoReplace(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

} // namespace platform
