#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace platform {

// The name pattern of the private copies a move across filesystems makes:
// ".tunebrisk-", six letters or digits, ".part".
bool IsPrivateCopyName(const char* name);

// Makes a new private file "<prefix>XXXXXX<suffix>" inside the folder,
// owner-only and never through a link; name receives the name chosen.
int CreatePrivateName(int folder, const char* prefix, const char* suffix, std::string& name);

// Deletes a file through the descriptor in, open on it since it was looked
// at: the name inside the folder is renamed aside to a private name, checked
// to hold still the very file in holds, with the size and modification time
// of source, and only then deleted; otherwise it goes back to its name. A
// name gone meanwhile gives std::errc::no_such_file_or_directory, a file
// changed or open for writing std::errc::device_or_resource_busy. restored
// tells that a writer changed the file just as it went: its data was then
// written back to the name as a new file.
std::error_code RemoveCheckedSource(int folder, const char* name, int in, const struct stat& source,
                                    bool& restored);

// The move across filesystems of CFolder::MoveInto: copy beside the
// destination, rename into place without replace, move the source aside,
// check it, delete it. When given, fingerprint receives the fingerprint
// (ContentFingerprint.h) of the bytes copied, taken as they were read.
// renameKeepsTime says that the destination's driver is known to keep a
// file's time when it renames it; otherwise the volume is asked.
std::error_code CopyThenRemoveSource(const std::filesystem::path& from, int toFolder,
                                     const char* toName,
                                     std::optional<std::uint64_t>* fingerprint = nullptr,
                                     bool renameKeepsTime = false);

} // namespace platform
