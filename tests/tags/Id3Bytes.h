#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Builders for the bytes of ID3 tags, so that test cases read as tables of
// byte literals. Bytes are held in std::string for easy joining.
namespace id3bytes {

inline std::string BigEndian(std::uint32_t value, int count) {
    std::string out;
    for (int i = count - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return out;
}

inline std::string Synchsafe(std::uint32_t value) {
    std::string out;
    for (int i = 3; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (7 * i)) & 0x7F));
    }
    return out;
}

// A tag header of the given version and flags whose size field holds `size`.
inline std::string Header(int major, std::uint8_t flags, std::uint32_t size) {
    return std::string("ID3") + static_cast<char>(major) + '\0' + static_cast<char>(flags) +
           Synchsafe(size);
}

// A whole tag: header plus body, the size field matching the body.
inline std::string Tag(int major, std::string_view body, std::uint8_t flags = 0) {
    return Header(major, flags, static_cast<std::uint32_t>(body.size())) + std::string(body);
}

// A frame in ID3v2.3 layout (plain 32-bit size).
inline std::string Frame23(std::string_view id, std::string_view content, std::uint16_t flags = 0) {
    return std::string(id) + BigEndian(static_cast<std::uint32_t>(content.size()), 4) +
           BigEndian(flags, 2) + std::string(content);
}

// A frame in ID3v2.4 layout (synchsafe size).
inline std::string Frame24(std::string_view id, std::string_view content, std::uint16_t flags = 0) {
    return std::string(id) + Synchsafe(static_cast<std::uint32_t>(content.size())) +
           BigEndian(flags, 2) + std::string(content);
}

// A frame in ID3v2.2 layout (three-character id, 24-bit size, no flags).
inline std::string Frame22(std::string_view id, std::string_view content) {
    return std::string(id) + BigEndian(static_cast<std::uint32_t>(content.size()), 3) +
           std::string(content);
}

// The 128-byte ID3v1 block; each field is cut or zero-padded to its width.
inline std::string V1Block(std::string_view title, std::string_view artist = {},
                           std::string_view album = {}, std::string_view year = {},
                           std::string_view comment = {}, char genre = 0) {
    auto field = [](std::string_view text, std::size_t width) {
        std::string out(text.substr(0, width));
        out.resize(width, '\0');
        return out;
    };
    return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) +
           field(comment, 30) + genre;
}

inline std::span<const std::uint8_t> AsSpan(std::string_view bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

} // namespace id3bytes
