#pragma once

#include "platform/LegacyCodePage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Choosing the encoding of a tag's legacy text.
//
// A single field is too short to judge, so all legacy text of one tag is
// judged together. Each candidate encoding reads the bytes as characters, and
// the reading is scored by how likely such text is in a tag: common Han
// characters cost little and rare ones much, kana are fine but a small kana
// that follows no other kana is not, an accented letter belongs inside a word
// of Latin letters, a Cyrillic letter among Cyrillic letters, and ill-formed
// or unassigned bytes, private-use characters and control characters cost
// most. Costs are in half bits, roughly minus twice the logarithm of the
// text's likelihood, so that adding them up over a tag is meaningful. The
// cheapest reading wins; the system's own encoding wins ties.
namespace tags {

// One field's legacy bytes. `cut` marks a field that fills its whole width
// (an ID3v1 field without its terminator), whose last character may have been
// cut in two.
struct LegacyPiece {
    std::span<const std::uint8_t> bytes;
    bool cut = false;
};

// The candidate that fits the pieces best; Ascii when no byte is above 0x7F.
platform::LegacyEncoding DetectLegacyEncoding(std::span<const LegacyPiece> pieces);

// The encoding a tag's legacy text is decoded with: the one
// TUNEBRISK_CODEPAGE forces, or else the detected one; nullopt when the tag
// has no legacy text at all.
std::optional<platform::LegacyEncoding> ChooseTagEncoding(std::span<const LegacyPiece> pieces);

} // namespace tags
