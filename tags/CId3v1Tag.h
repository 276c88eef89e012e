#pragma once

#include "platform/LegacyCodePage.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace tags {
class CTagInput;
}

// Reads the ID3v1 tag, the last 128 bytes of a file. Its five text fields
// are legacy text, judged together to choose their encoding; a field that
// fills its whole width loses a last character its writer cut in two.
class CId3v1Tag {
public:
    // 0: the file cannot be opened; 1: no tag (also for a file shorter than a
    // tag); 2: the tag was read and the getters give its fields.
    int Read(const std::filesystem::path& path);
    // The same for a file's whole content held in memory.
    int ReadBuffer(std::span<const std::uint8_t> bytes);
    // The same for an input a caller opened, which may read other bytes of the
    // same file before or after (both tags and a fingerprint from one open).
    int ReadInput(tags::CTagInput& input);

    std::wstring GetTitle() const;
    std::wstring GetArtist() const;
    std::wstring GetAlbum() const;
    std::wstring GetComment() const;
    std::wstring GetYear() const;
    // The encoding the tag's text is decoded with; nullopt when all its
    // fields are empty.
    std::optional<platform::LegacyEncoding> LegacyEncoding() const { return m_legacyEncoding; }

private:
    // Each field keeps one zero byte beyond its width, so it always ends.
    template <std::size_t Width> using Field = std::array<std::uint8_t, Width + 1>;

    void Clear();
    void Parse(std::span<const std::uint8_t> block);
    template <std::size_t N> std::wstring FieldText(const std::array<std::uint8_t, N>& field) const;

    std::array<std::uint8_t, 3> m_marker{};
    Field<30> m_title{};
    Field<30> m_artist{};
    Field<30> m_album{};
    Field<4> m_year{};
    Field<30> m_comment{};
    std::uint8_t m_genre = 0;
    std::optional<platform::LegacyEncoding> m_legacyEncoding;
};
