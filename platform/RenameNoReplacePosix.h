#pragma once

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

// The building blocks of a move that never replaces, shared by the move
// itself and its tests.
namespace platform {

// Renames within one filesystem and fails with file_exists when the new name
// is taken, also when another process creates it at the same moment. Three
// ways are tried in this order, and each volume (told by its device number)
// is remembered to start with the first way it offers: the kernel's
// no-replace rename; a hard link to the new name followed by removing the
// old name; and, where a volume offers neither (FAT and exFAT through their
// drivers in user space), ReserveThenRename.
//
// When the new name is taken by the very file being renamed (a name that
// differs only in case on a volume that ignores case), the file goes through
// a private name first, so that it takes the new spelling.
//
// Each name is taken relative to its folder descriptor (AT_FDCWD for a plain
// path).
std::error_code RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to);
std::error_code RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// The second way. When the old name cannot be removed, the new link is taken
// back so that the file keeps exactly one name.
std::error_code LinkThenUnlinkAt(int fromFolder, const char* from, int toFolder, const char* to);
std::error_code LinkThenUnlink(const std::filesystem::path& from, const std::filesystem::path& to);

// The third way: the new name is reserved by creating an empty file there
// exclusively, and the rename goes over that placeholder only while it is
// still the one made here (the same file, still empty). When the rename
// fails, the placeholder goes again. Between the check and the rename
// another program could still swap the placeholder for a file of its own;
// no filesystem that lacks both other ways lets that be shut out.
std::error_code ReserveThenRenameAt(int fromFolder, const char* from, int toFolder, const char* to);
// A rename that never replaces, from one name to another in the same folder,
// of a file the caller has just looked at (fromInfo): the file's device
// tells which way its volume takes, and the third way need not look at the
// file again.
std::error_code RenameWithinFolderNoReplaceAt(int folder, const char* from, const char* to,
                                              const struct stat& fromInfo);
std::error_code ReserveThenRename(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

} // namespace platform
