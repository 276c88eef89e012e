#pragma once

#include "tags/CId3v2FrameList.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tags {
class CTagInput;
}

// Reads the ID3v2 tag (versions 2.2, 2.3 and 2.4) at the start of a file. Only
// the frames behind the five tag fields are read; every other frame, such as a
// cover picture, is skipped without reading its content.
class CId3v2Tag {
public:
    // 0: the file cannot be opened; 1: no ID3v2 tag of a known version;
    // 2: a tag header was found and its frames were read (even if none).
    int Read(const std::filesystem::path& path);
    // The same for a file's content held in memory.
    int ReadBuffer(std::span<const std::uint8_t> bytes);

    // The trimmed text of the first kept frame with this id ("TIT2", "TPE1",
    // "TALB", "COMM", "TYER" or "TDRC"); empty when there is none.
    std::wstring GetFrameText(const std::wstring& id) const;
    std::wstring GetTitle() const;
    std::wstring GetArtist() const;
    std::wstring GetAlbum() const;
    std::wstring GetComment() const;
    // The year frame's text; a tag without one (ID3v2.4 writes a recording
    // date instead) gives the leading four-digit year of that date.
    std::wstring GetYear() const;

private:
    int ReadInput(tags::CTagInput& input);
    std::wstring FrameText(std::string_view id) const;

    tags::CId3v2FrameList m_frames;
};
