#pragma once

#include "platform/ContentFingerprint.h"
#include "platform/VolumeTraits.h"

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

// The parts of a move across filesystems (CFolder::MoveInto), in the order
// it takes them; CUnsettledCopyPosix puts them together.

// Makes a private copy "<prefix>XXXXXX.part" in the folder, locked for
// writing from before its first byte; name receives its name.
int CreateLockedCopy(int folder, std::string& name);
// The source's bytes into out, and what a rename would keep of it (owner,
// mode unless ownerAndMode is false, times, extended attributes) as far as
// the volume allows; fingerprint takes the bytes as they are read.
// sourceTraits are those of the source's volume.
std::error_code WriteCopy(int in, const struct stat& source, int out,
                          CContentFingerprint& fingerprint, const VolumeTraits& sourceTraits,
                          bool ownerAndMode);
// Puts the copy on disk and checks that it is as long as the source, which
// must not have changed meanwhile (std::errc::device_or_resource_busy), its
// times compared in the source volume's step; copy receives the copy's own
// stat.
std::error_code CheckCopy(int in, const struct stat& source, int out, std::int64_t step,
                          struct stat& copy);
// Puts the folder's names on disk; a failure only weakens that.
void SyncFolder(int folder);
// True when the name in the folder still stands for the file seen as source.
bool StillNamed(int folder, const char* name, const struct stat& source);
// Removes the source through RemoveCheckedSource once its copy stands at
// toName; when the source cannot go, the copy is taken back from that name,
// unless the source has meanwhile gone under every name.
std::error_code RetireSource(int sourceFolder, const char* sourceName, int in,
                             const struct stat& source, int toFolder, const char* toName,
                             const struct stat& copy);

} // namespace platform
