#pragma once

#include "tags/CId3v2FrameList.h"

#include <cstdint>
#include <optional>

// The steps of reading an ID3v2 tag: its header, then the frames the five tag
// fields need.
namespace tags {

class CTagInput;

struct Id3v2Header {
    std::uint8_t major = 0;
    std::uint8_t flags = 0;
    // Bytes of the tag after its 10-byte header, as stored in the file.
    std::uint32_t size = 0;
};

// The header at the start of the input; nullopt when the input does not begin
// with "ID3" followed by major version 2, 3 or 4.
std::optional<Id3v2Header> ReadId3v2Header(CTagInput& input);

// Keeps the first frame of each wanted id in `frames`, in file order, with its
// content ready to decode. Compressed and encrypted frames count as absent.
void ReadId3v2Frames(CTagInput& input, const Id3v2Header& header, CId3v2FrameList& frames);

} // namespace tags
