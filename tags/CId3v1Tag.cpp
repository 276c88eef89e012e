/*
 * Fetches the end of an input, copies it field by field into fixed arrays and picks one legacy
 * encoding for all the text. File and memory reads meet in ReadInput, which clears the old tag
 * first, so a failed read leaves nothing of it behind. The getters decode the stored bytes anew on
 * every call, with the encoding that Parse chose.
 */
#include "tags/CId3v1Tag.h"

#include "tags/CByteReader.h"
#include "tags/CTagInput.h"
#include "tags/Id3Text.h"
#include "tags/LegacyTextDetector.h"
#include "tags/LegacyTextUnits.h"

#include <algorithm>

namespace {

constexpr std::size_t kTagSize = 128;

int ReadFrom(tags::CTagInput& input, std::span<const std::uint8_t>& block) {
    const std::optional<std::uint64_t> size = input.Size();
    if (!size) {
        return 0;
    }
    // Has to come before the unsigned subtraction below: a size of 100 would wrap around to a huge
    // offset.
    if (*size < kTagSize) {
        return 1;
    }
    block = input.Fetch(*size - kTagSize, kTagSize);
    // A short block alone cannot tell a read error (0) from a missing tag (1), so the input is
    // asked first.
    if (input.Failed()) {
        return 0;
    }
    if (block.size() < kTagSize || block[0] != 'T' || block[1] != 'A' || block[2] != 'G') {
        return 1;
    }
    return 2;
}

template <std::size_t N>
void CopyField(tags::CByteReader& reader, std::array<std::uint8_t, N>& field) {
    // N includes the extra zero byte: a 31-byte array takes 30 bytes, and its last one stays zero
    // from Clear.
    if (auto bytes = reader.ReadBytes(N - 1)) {
        std::copy(bytes->begin(), bytes->end(), field.begin());
    }
}

// A field's text: its bytes up to the first zero byte. `cut` tells that the
// text fills the field's whole width, so its last character may have been cut
// in two by the writer.
template <std::size_t N> tags::LegacyPiece FieldPiece(const std::array<std::uint8_t, N>& field) {
    const std::span<const std::uint8_t> bytes = tags::UpToZeroByte(field);
    // A title of 30 non-zero bytes counts as cut, one of 29 does not.
    return {bytes, bytes.size() == N - 1};
}

bool IsDetected(platform::LegacyEncoding encoding) {
    return encoding != platform::LegacyEncoding::Forced &&
           encoding != platform::LegacyEncoding::Ascii;
}

} // namespace

int CId3v1Tag::Read(const std::filesystem::path& path) {
    tags::CTagInput input;
    if (!input.OpenFile(path)) {
        Clear();
        return 0;
    }
    return ReadInput(input);
}

int CId3v1Tag::ReadBuffer(std::span<const std::uint8_t> bytes) {
    tags::CTagInput input;
    input.OpenMemory(bytes);
    return ReadInput(input);
}

int CId3v1Tag::ReadInput(tags::CTagInput& input) {
    Clear();
    std::span<const std::uint8_t> block;
    const int result = ReadFrom(input, block);
    if (result == 2) {
        Parse(block);
    }
    return result;
}

void CId3v1Tag::Clear() {
    *this = CId3v1Tag();
}

// The order of the reads is the tag's layout: 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes.
void CId3v1Tag::Parse(std::span<const std::uint8_t> block) {
    tags::CByteReader reader(block);
    if (auto marker = reader.ReadBytes(m_marker.size())) {
        std::copy(marker->begin(), marker->end(), m_marker.begin());
    }
    CopyField(reader, m_title);
    CopyField(reader, m_artist);
    CopyField(reader, m_album);
    CopyField(reader, m_year);
    CopyField(reader, m_comment);
    m_genre = reader.ReadU8().value_or(0);
    const std::array<tags::LegacyPiece, 5> pieces = {FieldPiece(m_title), FieldPiece(m_artist),
                                                     FieldPiece(m_album), FieldPiece(m_year),
                                                     FieldPiece(m_comment)};
    // Needs all five fields in place, since the pieces point into the member arrays.
    m_legacyEncoding = tags::ChooseTagEncoding(pieces);
}

template <std::size_t N>
std::wstring CId3v1Tag::FieldText(const std::array<std::uint8_t, N>& field) const {
    tags::LegacyPiece piece = FieldPiece(field);
    const platform::LegacyEncoding encoding =
        m_legacyEncoding.value_or(platform::LegacyEncoding::Ascii);
    // A character the writer cut in two at the field's end is dropped rather
    // than shown as a replacement character.
    if (piece.cut && IsDetected(encoding)) {
        // Shortens only this local view; the stored field keeps all its bytes.
        piece.bytes = piece.bytes.first(tags::CompleteLength(encoding, piece.bytes));
    }
    std::wstring text = tags::DecodeLegacy(piece.bytes, encoding);
    tags::TrimTagSpaceInPlace(text);
    return text;
}

std::wstring CId3v1Tag::GetTitle() const {
    return FieldText(m_title);
}
std::wstring CId3v1Tag::GetArtist() const {
    return FieldText(m_artist);
}
std::wstring CId3v1Tag::GetAlbum() const {
    return FieldText(m_album);
}
std::wstring CId3v1Tag::GetComment() const {
    return FieldText(m_comment);
}
std::wstring CId3v1Tag::GetYear() const {
    return FieldText(m_year);
}
