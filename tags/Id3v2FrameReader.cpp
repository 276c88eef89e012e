#include "tags/Id3v2FrameReader.h"

#include "tags/CByteReader.h"
#include "tags/CTagInput.h"
#include "tags/Id3Text.h"

#include <algorithm>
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

struct WantedId {
    std::string_view v22;
    std::string_view id;
};

// The frames behind the five fields, plus the recording date that stands in
// for a missing year. ID3v2.2 has no recording date frame.
constexpr WantedId kWanted[] = {{"TT2", "TIT2"}, {"TP1", "TPE1"}, {"TAL", "TALB"},
                                {"COM", "COMM"}, {"TYE", "TYER"}, {"", "TDRC"}};
// Once these are found nothing later in the tag can change a field.
constexpr std::string_view kFieldIds[] = {"TIT2", "TPE1", "TALB", "COMM", "TYER"};

struct FrameHeader {
    std::array<char, 4> id{};
    std::uint32_t size = 0;
    std::uint16_t flags = 0;
    bool wanted = false;
};

bool SameId(const std::array<char, 4>& id, std::string_view name) {
    return std::equal(id.begin(), id.end(), name.begin(), name.end());
}

bool HasFrame(const std::vector<Id3v2Frame>& frames, std::string_view id) {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const Id3v2Frame& frame) { return SameId(frame.id, id); });
}

bool HasEveryField(const std::vector<Id3v2Frame>& frames) {
    return std::all_of(std::begin(kFieldIds), std::end(kFieldIds),
                       [&](std::string_view id) { return HasFrame(frames, id); });
}

// Looks the raw id up among the wanted ones and stores it under its
// four-character name.
void NameFrame(FrameHeader& header, std::span<const std::uint8_t> rawId, std::uint8_t major) {
    const std::string_view raw(reinterpret_cast<const char*>(rawId.data()), rawId.size());
    for (const WantedId& wanted : kWanted) {
        if (raw == (major == 2 ? wanted.v22 : wanted.id)) {
            std::copy(wanted.id.begin(), wanted.id.end(), header.id.begin());
            header.wanted = true;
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

// The frame's text, or nullopt for a frame whose content cannot be read here.
std::optional<std::wstring> DecodeFrame(const FrameHeader& frame,
                                        std::span<const std::uint8_t> content,
                                        const Id3v2Header& tag) {
    CByteReader reader(content);
    std::vector<std::uint8_t> resynchronised;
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
            reader = CByteReader(resynchronised);
        }
    }
    const std::wstring text = SameId(frame.id, "COMM") ? DecodeCommentFrame(reader.Rest())
                                                       : DecodeTextFrame(reader.Rest());
    return TrimTagSpace(text);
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

std::vector<Id3v2Frame> ReadFrames(CTagInput& input, std::uint64_t begin, std::uint64_t end,
                                   const Id3v2Header& tag) {
    std::vector<Id3v2Frame> frames;
    const std::optional<std::uint64_t> first = SkipExtendedHeader(input, begin, end, tag);
    if (!first) {
        return frames;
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
        if (frame->wanted && frame->size > 0 && !HasFrame(frames, {frame->id.data(), 4})) {
            const std::span<const std::uint8_t> content = input.Fetch(pos, frame->size);
            if (content.size() < frame->size) {
                break;
            }
            if (std::optional<std::wstring> text = DecodeFrame(*frame, content, tag)) {
                frames.push_back({frame->id, std::move(*text)});
            }
        }
        pos += frame->size;
        if (HasEveryField(frames)) {
            break;
        }
    }
    return frames;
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

std::vector<Id3v2Frame> ReadId3v2Frames(CTagInput& input, const Id3v2Header& header) {
    const std::uint64_t end = kTagHeaderSize + std::uint64_t{header.size};
    if (header.major == 4 || (header.flags & kTagUnsynchronised) == 0) {
        return ReadFrames(input, kTagHeaderSize, end, header);
    }
    // Before ID3v2.4 unsynchronisation covers the whole tag, frame headers
    // included, so the tag must be restored before its frames can be found.
    // The copy is no larger than the part of the tag actually in the file.
    const std::vector<std::uint8_t> tag = Resynchronise(input.Fetch(kTagHeaderSize, header.size));
    CTagInput restored;
    restored.OpenMemory(tag);
    return ReadFrames(restored, 0, tag.size(), header);
}

} // namespace tags
