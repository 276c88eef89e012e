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
// The encoding is a template argument, so that the walk over the bytes of
// one candidate carries no test of which candidate it is.
template <platform::LegacyEncoding Encoding>
LegacyStep NextHighCharOf(const CLegacyCodeTables::Table& table,
                          std::span<const std::uint8_t> bytes) {
    using platform::LegacyEncoding;
    if constexpr (Encoding == LegacyEncoding::Utf8) {
        return NextUtf8Char(bytes);
    } else {
        const std::uint8_t first = bytes[0];
        if (!CLegacyCodeTables::IsLead(Encoding, first)) {
            return {table.Single(first), 1};
        }
        if (bytes.size() == 1) {
            return {kCutKind, 0};
        }
        if (Encoding == LegacyEncoding::Gb18030 && bytes[1] >= 0x30 && bytes[1] <= 0x39) {
            return NextGbFourByteChar(bytes);
        }
        const CharKind pair = table.Pair(first, bytes[1]);
        return pair.charClass == CharClass::Invalid ? LegacyStep{kInvalidKind, 1}
                                                    : LegacyStep{pair, 2};
    }
}

inline LegacyStep NextHighChar(const CLegacyCodeTables::Table& table,
                               platform::LegacyEncoding encoding,
                               std::span<const std::uint8_t> bytes) {
    using platform::LegacyEncoding;
    switch (encoding) {
    case LegacyEncoding::Utf8:
        return NextHighCharOf<LegacyEncoding::Utf8>(table, bytes);
    case LegacyEncoding::Gb18030:
        return NextHighCharOf<LegacyEncoding::Gb18030>(table, bytes);
    case LegacyEncoding::Big5:
        return NextHighCharOf<LegacyEncoding::Big5>(table, bytes);
    case LegacyEncoding::ShiftJis:
        return NextHighCharOf<LegacyEncoding::ShiftJis>(table, bytes);
    default:
        return NextHighCharOf<LegacyEncoding::Windows1252>(table, bytes);
    }
}

template <platform::LegacyEncoding Encoding, class Sink>
bool ForEachLegacyCharOf(const CLegacyCodeTables::Table& table,
                         const std::array<CharKind, 0x80>& ascii,
                         std::span<const std::uint8_t> bytes, bool cut, Sink& sink) {
    const std::size_t size = bytes.size();
    for (std::size_t at = 0; at < size;) {
        if (bytes[at] < 0x80) {
            if (!sink(ascii[bytes[at++]])) {
                return false;
            }
            continue;
        }
        const LegacyStep step = NextHighCharOf<Encoding>(table, bytes.subspan(at));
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
    using platform::LegacyEncoding;
    switch (encoding) {
    case LegacyEncoding::Utf8:
        return ForEachLegacyCharOf<LegacyEncoding::Utf8>(table, ascii, bytes, cut, sink);
    case LegacyEncoding::Gb18030:
        return ForEachLegacyCharOf<LegacyEncoding::Gb18030>(table, ascii, bytes, cut, sink);
    case LegacyEncoding::Big5:
        return ForEachLegacyCharOf<LegacyEncoding::Big5>(table, ascii, bytes, cut, sink);
    case LegacyEncoding::ShiftJis:
        return ForEachLegacyCharOf<LegacyEncoding::ShiftJis>(table, ascii, bytes, cut, sink);
    default:
        return ForEachLegacyCharOf<LegacyEncoding::Windows1252>(table, ascii, bytes, cut, sink);
    }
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
