#pragma once

#include "platform/FileSystem.h"

#include <sys/stat.h>

namespace platform {

inline EntryInfo ToEntryInfo(const struct stat& info) {
    EntryInfo entry;
    entry.kind = S_ISREG(info.st_mode)   ? EntryKind::RegularFile
                 : S_ISDIR(info.st_mode) ? EntryKind::Folder
                 : S_ISLNK(info.st_mode) ? EntryKind::Link
                                         : EntryKind::Other;
    entry.identity = {static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
    return entry;
}

} // namespace platform
