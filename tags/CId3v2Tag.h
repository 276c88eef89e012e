#pragma once

#include "platform/LegacyCodePage.h"
#include "tags/CId3v2FrameList.h"
#include "tags/Id3Text.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tags {
class CTagInput;
}

// Reads the ID3v2 tag (versions 2.2, 2.3 and 2.4) at the start of a file. Only
// the frames behind the five tag fields are read; every other frame, such as a
// cover picture, is skipped without reading its content. The comment is the
// first comment frame without a description, else the first whose description
// does not begin with "iTun" (iTunNORM and the like are machine data).
class CId3v2Tag {
public:
    // 0: the file cannot be opened; 1: no ID3v2 tag of a known version;
    // 2: a tag header was found and its frames were read (even if none).
    int Read(const std::filesystem::path& path);
    // The same for a file's content held in memory.
    int ReadBuffer(std::span<const std::uint8_t> bytes);
    // The same for an input a caller opened, which may read other bytes of the
    // same file before or after (both tags and a fingerprint from one open).
    int ReadInput(tags::CTagInput& input);

    // The trimmed text of the kept frame with this id ("TIT2", "TPE1",
    // "TALB", "COMM", "TYER" or "TDRC"): the first frame of the id, for
    // "COMM" the comment chosen as above; empty when there is none.
    std::wstring GetFrameText(const std::wstring& id) const;
    std::wstring GetTitle() const;
    std::wstring GetArtist() const;
    std::wstring GetAlbum() const;
    std::wstring GetComment() const;
    // The year frame's text; a tag without one (ID3v2.4 writes a recording
    // date instead) gives the leading four-digit year of that date.
    std::wstring GetYear() const;
    // The encoding the tag's legacy text (text frames of encoding 0) is
    // decoded with; nullopt when the kept frames hold none.
    std::optional<platform::LegacyEncoding> LegacyEncoding() const { return m_legacyEncoding; }

private:
    std::wstring FrameText(std::string_view id) const;
    // Finds the text of each kept frame and chooses the legacy encoding.
    void LocateTexts();

    // Where a kept frame's text lies in its content, found once per tag.
    struct TextPlace {
        tags::Id3Encoding encoding = tags::Id3Encoding::Legacy;
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    tags::CId3v2FrameList m_frames;
    std::array<TextPlace, tags::CId3v2FrameList::kCapacity> m_texts{};
    std::optional<platform::LegacyEncoding> m_legacyEncoding;
};
