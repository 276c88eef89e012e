#pragma once

#include <filesystem>
#include <system_error>

// The building blocks of a move that never replaces, shared by the move
// itself and its tests.
namespace platform {

// Renames within one filesystem and fails with file_exists when the new name
// is taken, also when another process creates it at the same moment. Where a
// filesystem refuses the no-replace rename, a hard link to the new name
// followed by removing the old name gives the same guarantee. Each name is
// taken relative to its folder descriptor (AT_FDCWD for a plain path).
std::error_code RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to);
std::error_code RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// The fallback of RenameNoReplace. When the old name cannot be removed, the
// new link is taken back so that the file keeps exactly one name.
std::error_code LinkThenUnlinkAt(int fromFolder, const char* from, int toFolder, const char* to);
std::error_code LinkThenUnlink(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace platform
