#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes of a small MP3 file with an ID3v2.3 tag holding a title, an
// artist and an album (ISO-8859-1 text; an empty value leaves its frame out),
// followed by the given body. Enough for the readers and the sorting run.
inline std::string MakeTaggedMp3(std::string_view title, std::string_view artist,
                                 std::string_view album, std::string_view body = "\xFF\xFB audio") {
    std::string frames;
    const auto addFrame = [&frames](std::string_view id, std::string_view text) {
        if (text.empty()) {
            return;
        }
        const std::size_t size = text.size() + 1;
        frames += id;
        frames += static_cast<char>((size >> 24) & 0xFF);
        frames += static_cast<char>((size >> 16) & 0xFF);
        frames += static_cast<char>((size >> 8) & 0xFF);
        frames += static_cast<char>(size & 0xFF);
        frames += std::string(2, '\0'); // flags
        frames += '\0';                 // ISO-8859-1
        frames += text;
    };
    addFrame("TIT2", title);
    addFrame("TPE1", artist);
    addFrame("TALB", album);
    frames += std::string(8, '\0'); // padding
    const std::size_t size = frames.size();
    std::string file = "ID3";
    file += '\x03';
    file += '\0';
    file += '\0';
    file += static_cast<char>((size >> 21) & 0x7F);
    file += static_cast<char>((size >> 14) & 0x7F);
    file += static_cast<char>((size >> 7) & 0x7F);
    file += static_cast<char>(size & 0x7F);
    return file + frames + std::string(body);
}

// An MP3 file without any tag.
inline std::string MakeUntaggedMp3() {
    return std::string("\xFF\xFB untagged audio") + std::string(200, 'x');
}
