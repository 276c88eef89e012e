#pragma once

#include "platform/FileStamp.h"

#include <cstdint>

// What reading a file's tags saw of the file: its stamp as it was opened and
// the fingerprint of its bytes (FileContent.h). A move that finds the file
// with the same stamp records that fingerprint instead of reading the file
// again, one open and two reads fewer for every file a run renames.
struct SeenContent {
    platform::FileStamp stamp;
    std::uint64_t fingerprint = 0;
};
