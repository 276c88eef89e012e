/*
 * Turns a POSIX stat result into the platform's own entry kind, identity and stamp; ToFileStamp
 * builds on ToEntryInfo, so both agree on kind and identity.
 */
#pragma once

#include "platform/FileStamp.h"
#include "platform/FileSystem.h"

#include <sys/stat.h>

namespace platform {

inline EntryInfo ToEntryInfo(const struct stat& info) {
    EntryInfo entry;
    // Link can only come from a stat that did not follow links.
    entry.kind = S_ISREG(info.st_mode)   ? EntryKind::RegularFile
                 : S_ISDIR(info.st_mode) ? EntryKind::Folder
                 : S_ISLNK(info.st_mode) ? EntryKind::Link
                                         : EntryKind::Other;
    entry.identity = {static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
    return entry;
}

inline FileStamp ToFileStamp(const struct stat& info) {
    const EntryInfo entry = ToEntryInfo(info);
    FileStamp stamp;
    stamp.kind = entry.kind;
    stamp.identity = entry.identity;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Whole nanoseconds since the epoch: 2 s and 5 ns become 2000000005. Widening to 64 bits comes
    // before the multiplication, so a 32-bit time_t cannot overflow.
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                     static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return stamp;
}

} // namespace platform
