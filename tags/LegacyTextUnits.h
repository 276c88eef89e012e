#pragma once

#include "platform/LegacyCodePage.h"
#include "tags/CLegacyCodeTables.h"
#include "tags/CharClass.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// How one candidate encoding splits legacy bytes into characters. Judging a
// tag walks its text once per candidate, so the common steps are written to
// be inlined into that walk.
namespace tags {

// One character: its kind and its length in bytes. Length 0 means that the
// rest of the bytes are an incomplete character.
struct LegacyStep {
    CharKind kind;
    std::size_t length;
};

inline constexpr CharKind kCutKind{CharClass::Cut, HanForm::Shared};

// The kinds of the ASCII characters, which every candidate reads alike.
const std::array<CharKind, 0x80>& AsciiKinds();

// The character at the start of `bytes`, whose first byte is 0x80 or above,
// in UTF-8, and in the four-byte form of GB18030 (a lead byte, then a digit).
LegacyStep NextUtf8Char(std::span<const std::uint8_t> bytes);
LegacyStep NextGbFourByteChar(std::span<const std::uint8_t> bytes);

// The character at the start of `bytes`, whose first byte is 0x80 or above.
// An ill-formed byte is one Invalid character, as the decoder replaces it.
inline LegacyStep NextHighChar(const CLegacyCodeTables::Table& table,
                               platform::LegacyEncoding encoding,
                               std::span<const std::uint8_t> bytes) {
    using platform::LegacyEncoding;
    if (encoding == LegacyEncoding::Utf8) {
        return NextUtf8Char(bytes);
    }
    const std::uint8_t first = bytes[0];
    if (!CLegacyCodeTables::IsLead(encoding, first)) {
        return {table.Single(first), 1};
    }
    if (bytes.size() == 1) {
        return {kCutKind, 0};
    }
    if (encoding == LegacyEncoding::Gb18030 && bytes[1] >= 0x30 && bytes[1] <= 0x39) {
        return NextGbFourByteChar(bytes);
    }
    const CharKind pair = table.Pair(first, bytes[1]);
    return pair.charClass == CharClass::Invalid ? LegacyStep{kInvalidKind, 1} : LegacyStep{pair, 2};
}

// Calls sink(kind) for each character that `encoding` reads in `bytes`,
// until sink returns false; returns false then. With `cut`, an incomplete
// character at the very end is taken for the remains of a character cut off
// at a field's width and counts as one Cut, else as one Invalid.
// `table` is the encoding's table and `ascii` is AsciiKinds(), which the
// caller looks up once for many calls.
template <class Sink>
bool ForEachLegacyChar(platform::LegacyEncoding encoding, const CLegacyCodeTables::Table& table,
                       const std::array<CharKind, 0x80>& ascii, std::span<const std::uint8_t> bytes,
                       bool cut, Sink&& sink) {
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes[at] < 0x80) {
            if (!sink(ascii[bytes[at++]])) {
                return false;
            }
            continue;
        }
        const LegacyStep step = NextHighChar(table, encoding, bytes.subspan(at));
        if (step.length == 0) {
            return sink(cut ? kCutKind : kInvalidKind);
        }
        if (!sink(step.kind)) {
            return false;
        }
        at += step.length;
    }
    return true;
}

// Decodes with one of the candidates that have tables (GB18030, Big5,
// Shift_JIS, Windows-1252), giving what the platform's decoder gives, much
// faster: an ill-formed byte becomes U+FFFD, as does an incomplete character
// at the end. Nullopt for text the tables do not cover (GB18030's four-byte
// form), which the platform's decoder must take.
std::optional<std::wstring> DecodeByTables(platform::LegacyEncoding encoding,
                                           std::span<const std::uint8_t> bytes);

// Decodes legacy text with an encoding: by the tables where they cover it,
// else with the platform's decoder. The text is the same either way.
std::wstring DecodeLegacy(std::span<const std::uint8_t> bytes, platform::LegacyEncoding encoding);

// The length of `bytes` without an incomplete character at their end, as
// `encoding` reads them.
std::size_t CompleteLength(platform::LegacyEncoding encoding, std::span<const std::uint8_t> bytes);

} // namespace tags
