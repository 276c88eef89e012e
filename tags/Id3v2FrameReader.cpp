#include "tags/Id3v2FrameReader.h"

#include "tags/CByteReader.h"
#include "tags/CTagInput.h"
#include "tags/FrameInflate.h"
#include "tags/Id3Text.h"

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
constexpr std::size_t kCommentIndex = 3;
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

// Room for what a frame's flags make of its stored bytes.
struct FrameBuffers {
    std::vector<std::uint8_t> resynchronised;
    std::vector<std::uint8_t> inflated;
};

// Decompresses when the frame says so; nullopt when that fails.
std::optional<std::span<const std::uint8_t>>
InflateIfCompressed(std::span<const std::uint8_t> data, std::optional<std::uint32_t> inflatedSize,
                    FrameBuffers& buffers) {
    if (!inflatedSize) {
        return data;
    }
    if (!InflateFrame(data, *inflatedSize, buffers.inflated)) {
        return std::nullopt;
    }
    return std::span<const std::uint8_t>(buffers.inflated);
}

// ID3v2.3 puts the decompressed size, the encryption method and the group in
// this order before the data.
std::optional<std::span<const std::uint8_t>>
FrameContent23(const FrameHeader& frame, CByteReader& reader, FrameBuffers& buffers) {
    if ((frame.flags & kV23Encrypted) != 0) {
        return std::nullopt;
    }
    std::optional<std::uint32_t> inflatedSize;
    if ((frame.flags & kV23Compressed) != 0) {
        inflatedSize = reader.ReadU32BE();
        if (!inflatedSize) {
            return std::nullopt;
        }
    }
    if ((frame.flags & kV23Grouped) != 0 && !reader.Skip(1)) {
        return std::nullopt;
    }
    return InflateIfCompressed(reader.Rest(), inflatedSize, buffers);
}

// ID3v2.4 puts the group and the data length before the data, which was
// compressed first and unsynchronised after.
std::optional<std::span<const std::uint8_t>> FrameContent24(const FrameHeader& frame,
                                                            CByteReader& reader,
                                                            const Id3v2Header& tag,
                                                            FrameBuffers& buffers) {
    if ((frame.flags & kV24Encrypted) != 0 ||
        ((frame.flags & kV24Grouped) != 0 && !reader.Skip(1))) {
        return std::nullopt;
    }
    std::optional<std::uint32_t> dataLength;
    if ((frame.flags & kV24DataLength) != 0) {
        dataLength = reader.ReadSynchsafe32();
        if (!dataLength) {
            return std::nullopt;
        }
    }
    const bool compressed = (frame.flags & kV24Compressed) != 0;
    // The decompressed size is known only from the data length.
    if (compressed && !dataLength) {
        return std::nullopt;
    }
    std::span<const std::uint8_t> data = reader.Rest();
    // Early ID3v2.4 writers set only the tag's flag, which also means that
    // every frame is unsynchronised.
    if ((frame.flags & kV24Unsynchronised) != 0 || (tag.flags & kTagUnsynchronised) != 0) {
        buffers.resynchronised = Resynchronise(data);
        data = buffers.resynchronised;
    }
    return InflateIfCompressed(data, compressed ? dataLength : std::nullopt, buffers);
}

// The frame's content without the bytes that frame flags put before it, and
// decompressed; nullopt for a frame whose content cannot be read here.
std::optional<std::span<const std::uint8_t>> FrameContent(const FrameHeader& frame,
                                                          std::span<const std::uint8_t> content,
                                                          const Id3v2Header& tag,
                                                          FrameBuffers& buffers) {
    CByteReader reader(content);
    if (tag.major == 3) {
        return FrameContent23(frame, reader, buffers);
    }
    if (tag.major == 4) {
        return FrameContent24(frame, reader, tag, buffers);
    }
    return reader.Rest();
}

// Whether a kept comment frame settles the comment: one without a
// description does; another one stands in until such a frame is found;
// machine data such as iTunNORM never counts.
enum class CommentUse { Settles, StandsIn, Skip };

CommentUse UseOfComment(std::span<const std::uint8_t> content, bool haveStandIn) {
    const std::optional<Id3Comment> comment = ParseCommentFrame(content);
    if (!comment) {
        return CommentUse::Skip;
    }
    switch (CommentRoleOf(*comment)) {
    case CommentRole::Plain:
        return CommentUse::Settles;
    case CommentRole::Named:
        return haveStandIn ? CommentUse::Skip : CommentUse::StandsIn;
    case CommentRole::MachineData:
        break;
    }
    return CommentUse::Skip;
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

// Keeps a wanted frame's content; returns the bit of kWanted it settles, or 0.
unsigned KeepFrame(const FrameHeader& frame, std::span<const std::uint8_t> content,
                   CId3v2FrameList& frames) {
    if (frame.wanted == kCommentIndex) {
        const CommentUse use = UseOfComment(content, frames.Find("COMM") != nullptr);
        if (use == CommentUse::Skip || !frames.Put(frame.id, content)) {
            return 0;
        }
        return use == CommentUse::Settles ? 1u << frame.wanted : 0;
    }
    return frames.Put(frame.id, content) ? 1u << frame.wanted : 0;
}

void ReadFrames(CTagInput& input, std::uint64_t begin, std::uint64_t end, const Id3v2Header& tag,
                CId3v2FrameList& frames) {
    // One bit per entry of kWanted, set once its frame is settled.
    unsigned found = 0;
    FrameBuffers buffers;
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
        if (frame->wanted < kWantedCount && frame->size > 0 &&
            (found & (1u << frame->wanted)) == 0) {
            const std::span<const std::uint8_t> content = input.Fetch(pos, frame->size);
            if (content.size() < frame->size) {
                break;
            }
            if (const auto kept = FrameContent(*frame, content, tag, buffers)) {
                found |= KeepFrame(*frame, *kept, frames);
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
