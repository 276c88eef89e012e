#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace platform {

// What tells that a file is still the one seen before: the same file (its
// identity), of the same size, last written at the same moment. The time is
// counted in the system's own unit (nanoseconds since 1970 on POSIX, 100 ns
// intervals since 1601 on Windows), so two stamps compare only on the same
// system.
struct FileStamp {
    EntryKind kind = EntryKind::Other;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    FileIdentity identity;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of what the path names, a link at its end not followed. Nothing
// when nothing is there (or it cannot be looked at).
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// Removes one regular file; a folder or a link is refused and stays.
std::error_code RemoveRegularFile(const std::filesystem::path& path);

} // namespace platform
