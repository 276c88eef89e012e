#include "tags/Id3v2FrameReader.h"

#include "tags/CByteReader.h"
#include "tags/CTagInput.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tags {
namespace {

constexpr std::size_t kTagHeaderSize = 10;
// Real tags hold tens of frames; the cap only bounds the work a damaged or
// hostile file can cause.
constexpr int kMaxFrames = 4096;

constexpr std::uint8_t kTagUnsynchronised = 0x80;
constexpr std::uint8_t kTagExtendedHeader = 0x40;

// Frame format flags (the second flag byte).
constexpr std::uint16_t kV23Compressed = 0x0080;
constexpr std::uint16_t kV23Encrypted = 0x0040;
constexpr std::uint16_t kV23Grouped = 0x0020;
constexpr std::uint16_t kV24Grouped = 0x0040;
constexpr std::uint16_t kV24Compressed = 0x0008;
constexpr std::uint16_t kV24Encrypted = 0x0004;
constexpr std::uint16_t kV24Unsynchronised = 0x0002;
constexpr std::uint16_t kV24DataLength = 0x0001;

// A frame id as one number, so that looking an id up costs a comparison of
// integers per wanted frame.
constexpr std::uint32_t IdKey(std::string_view id) {
    std::uint32_t key = 0;
    for (char ch : id) {
        key = key << 8 | static_cast<std::uint8_t>(ch);
    }
    return key;
}

struct WantedId {
    std::uint32_t v22;
    std::uint32_t v23;
    std::array<char, 4> id;
};

// The frames behind the five fields, plus the recording date that stands in
// for a missing year. ID3v2.2 has no recording date frame; no id read from a
// file has the key 0, since a frame id never starts with a zero byte.
constexpr WantedId kWanted[] = {{IdKey("TT2"), IdKey("TIT2"), {'T', 'I', 'T', '2'}},
                                {IdKey("TP1"), IdKey("TPE1"), {'T', 'P', 'E', '1'}},
                                {IdKey("TAL"), IdKey("TALB"), {'T', 'A', 'L', 'B'}},
                                {IdKey("COM"), IdKey("COMM"), {'C', 'O', 'M', 'M'}},
                                {IdKey("TYE"), IdKey("TYER"), {'T', 'Y', 'E', 'R'}},
                                {0, IdKey("TDRC"), {'T', 'D', 'R', 'C'}}};
constexpr std::size_t kWantedCount = std::size(kWanted);
// Once the first five are found nothing later in the tag can change a field.
constexpr unsigned kEveryField = 0x1F;

struct FrameHeader {
    std::array<char, 4> id{};
    std::uint32_t size = 0;
    std::uint16_t flags = 0;
    // Index into kWanted; kWantedCount for a frame no field needs.
    std::size_t wanted = kWantedCount;
};

// Looks the raw id up among the wanted ones and stores it under its
// four-character name.
void NameFrame(FrameHeader& header, std::span<const std::uint8_t> rawId, std::uint8_t major) {
    std::uint32_t key = 0;
    for (std::uint8_t byte : rawId) {
        key = key << 8 | byte;
    }
    for (std::size_t i = 0; i < kWantedCount; ++i) {
        if (key == (major == 2 ? kWanted[i].v22 : kWanted[i].v23)) {
            header.id = kWanted[i].id;
            header.wanted = i;
            return;
        }
    }
}

// nullopt at the tag's padding (a zero byte where an id would start) or when
// the input ends inside the header.
std::optional<FrameHeader> ParseFrameHeader(std::span<const std::uint8_t> bytes,
                                            std::uint8_t major) {
    CByteReader reader(bytes);
    const std::size_t idLength = major == 2 ? 3 : 4;
    const auto rawId = reader.ReadBytes(idLength);
    if (!rawId || (*rawId)[0] == 0) {
        return std::nullopt;
    }
    FrameHeader header;
    std::optional<std::uint32_t> size;
    if (major == 2) {
        size = reader.ReadU24BE();
    } else {
        size = major == 4 ? reader.ReadSynchsafe32() : reader.ReadU32BE();
        const auto status = reader.ReadU8();
        const auto format = reader.ReadU8();
        if (!status || !format) {
            return std::nullopt;
        }
        header.flags = static_cast<std::uint16_t>(*status << 8 | *format);
    }
    if (!size) {
        return std::nullopt;
    }
    header.size = *size;
    NameFrame(header, *rawId, major);
    return header;
}

// Undoes unsynchronisation: every 0xFF 0x00 pair stands for a lone 0xFF.
std::vector<std::uint8_t> Resynchronise(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0x00) {
            ++i;
        }
    }
    return out;
}

// The frame's content without the bytes that frame flags put before it, or
// nullopt for a frame whose content cannot be read here. `resynchronised`
// holds the content when unsynchronisation had to be undone.
std::optional<std::span<const std::uint8_t>>
FrameContent(const FrameHeader& frame, std::span<const std::uint8_t> content,
             const Id3v2Header& tag, std::vector<std::uint8_t>& resynchronised) {
    CByteReader reader(content);
    if (tag.major == 3) {
        if ((frame.flags & (kV23Compressed | kV23Encrypted)) != 0 ||
            ((frame.flags & kV23Grouped) != 0 && !reader.Skip(1))) {
            return std::nullopt;
        }
    } else if (tag.major == 4) {
        if ((frame.flags & (kV24Compressed | kV24Encrypted)) != 0 ||
            ((frame.flags & kV24Grouped) != 0 && !reader.Skip(1)) ||
            ((frame.flags & kV24DataLength) != 0 && !reader.Skip(4))) {
            return std::nullopt;
        }
        // Early ID3v2.4 writers set only the tag's flag, which also means that
        // every frame is unsynchronised.
        if ((frame.flags & kV24Unsynchronised) != 0 || (tag.flags & kTagUnsynchronised) != 0) {
            resynchronised = Resynchronise(reader.Rest());
            return std::span<const std::uint8_t>(resynchronised);
        }
    }
    return reader.Rest();
}

// The offset of the first frame, after any extended header; nullopt when the
// frames cannot be found.
std::optional<std::uint64_t> SkipExtendedHeader(CTagInput& input, std::uint64_t pos,
                                                std::uint64_t end, const Id3v2Header& tag) {
    if ((tag.flags & kTagExtendedHeader) == 0) {
        return pos;
    }
    if (tag.major == 2) {
        // In ID3v2.2 this flag means the whole tag is compressed, with no
        // compression method ever defined.
        return std::nullopt;
    }
    CByteReader reader(input.Fetch(pos, 4));
    std::optional<std::uint32_t> size;
    std::uint64_t total = 0;
    if (tag.major == 3) {
        // The ID3v2.3 size leaves out its own four bytes.
        size = reader.ReadU32BE();
        total = size ? 4ull + *size : 0;
    } else {
        size = reader.ReadSynchsafe32();
        total = size && *size >= 6 ? *size : 0;
    }
    if (total == 0 || total > end - pos) {
        return std::nullopt;
    }
    return pos + total;
}

void ReadFrames(CTagInput& input, std::uint64_t begin, std::uint64_t end, const Id3v2Header& tag,
                CId3v2FrameList& frames) {
    // One bit per entry of kWanted, set once its frame has been kept.
    unsigned found = 0;
    std::vector<std::uint8_t> resynchronised;
    const std::optional<std::uint64_t> first = SkipExtendedHeader(input, begin, end, tag);
    if (!first) {
        return;
    }
    const std::size_t headerSize = tag.major == 2 ? 6 : 10;
    std::uint64_t pos = *first;
    // A frame header needs more than its own size left in the tag: an empty
    // frame at the very end has nothing to give.
    for (int count = 0; count < kMaxFrames && end - pos > headerSize; ++count) {
        const std::optional<FrameHeader> frame =
            ParseFrameHeader(input.Fetch(pos, headerSize), tag.major);
        if (!frame) {
            break;
        }
        pos += headerSize;
        if (frame->size > end - pos) {
            break;
        }
        const unsigned bit = 1u << frame->wanted;
        if (frame->wanted < kWantedCount && frame->size > 0 && (found & bit) == 0) {
            const std::span<const std::uint8_t> content = input.Fetch(pos, frame->size);
            if (content.size() < frame->size) {
                break;
            }
            const auto kept = FrameContent(*frame, content, tag, resynchronised);
            if (kept && frames.Add(frame->id, *kept)) {
                found |= bit;
            }
        }
        pos += frame->size;
        if ((found & kEveryField) == kEveryField) {
            break;
        }
    }
}

} // namespace

std::optional<Id3v2Header> ReadId3v2Header(CTagInput& input) {
    CByteReader reader(input.Fetch(0, kTagHeaderSize));
    const auto magic = reader.ReadBytes(3);
    if (!magic || (*magic)[0] != 'I' || (*magic)[1] != 'D' || (*magic)[2] != '3') {
        return std::nullopt;
    }
    Id3v2Header header;
    const auto major = reader.ReadU8();
    const bool revision = reader.Skip(1);
    const auto flags = reader.ReadU8();
    const auto size = reader.ReadSynchsafe32();
    if (!major || !revision || !flags || !size || *major < 2 || *major > 4) {
        return std::nullopt;
    }
    header.major = *major;
    header.flags = *flags;
    header.size = *size;
    return header;
}

void ReadId3v2Frames(CTagInput& input, const Id3v2Header& header, CId3v2FrameList& frames) {
    const std::uint64_t end = kTagHeaderSize + std::uint64_t{header.size};
    if (header.major == 4 || (header.flags & kTagUnsynchronised) == 0) {
        ReadFrames(input, kTagHeaderSize, end, header, frames);
        return;
    }
    // Before ID3v2.4 unsynchronisation covers the whole tag, frame headers
    // included, so the tag must be restored before its frames can be found.
    // The copy is no larger than the part of the tag actually in the file.
    const std::vector<std::uint8_t> tag = Resynchronise(input.Fetch(kTagHeaderSize, header.size));
    CTagInput restored;
    restored.OpenMemory(tag);
    ReadFrames(restored, 0, tag.size(), header, frames);
}

} // namespace tags
