#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

// The name pattern of the private copies a move across filesystems makes:
// ".tunebrisk-", six letters or digits, ".part".
bool IsPrivateCopyName(const char* name);

// Makes a new private file "<prefix>XXXXXX<suffix>" inside the folder,
// owner-only and never through a link; name receives the name chosen.
int CreatePrivateName(int folder, const char* prefix, const char* suffix, std::string& name);

// The move across filesystems of CFolder::MoveInto: copy beside the
// destination, rename into place without replace, move the source aside,
// check it, delete it. When given, fingerprint receives the fingerprint
// (ContentFingerprint.h) of the bytes copied, taken as they were read.
std::error_code CopyThenRemoveSource(const std::filesystem::path& from, int toFolder,
                                     const char* toName,
                                     std::optional<std::uint64_t>* fingerprint = nullptr);

} // namespace platform
