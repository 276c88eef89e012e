/*
 * Fills lookup tables by running each single byte and each lead and trail pair through the
 * platform's decoder and filing the resulting character with its kind. Instance builds all four
 * tables on first use, and For picks one. Within Build, bytes that IsLead refuses are decoded
 * alone, then each lead byte gets a row of its trails. The decoder returns plain text without the
 * source bytes, so results are matched to their bytes purely by order.
 */
#include "tags/CLegacyCodeTables.h"

#include <optional>
#include <string>

namespace tags {
namespace {

using platform::LegacyEncoding;

// These bounds repeat the private ones of Table, whose lookups compute the same index; both sets
// have to change together.
constexpr std::uint8_t kFirstLead = 0x81;
constexpr std::uint8_t kLastLead = 0xFE;
constexpr std::uint8_t kFirstTrail = 0x40;
constexpr std::uint8_t kLastTrail = 0xFE;
// 191 columns, which with the 127 rows below make 24257 entries. Column 0x7F is no trail in any of
// the encodings and stays Invalid.
constexpr std::size_t kTrails = kLastTrail - kFirstTrail + 1;
// One row more than there are lead bytes, so that any byte may be looked up
// as a lead.
constexpr std::size_t kRows = 0xFF - kFirstLead + 1;

// The one character of decoded text; nullopt when the text is not exactly
// one character, or is the replacement character.
std::optional<char32_t> OneChar(std::wstring_view text) {
    char32_t ch = 0;
    if (text.size() == 1) {
        ch = static_cast<char32_t>(text[0]);
    } else if (sizeof(wchar_t) == 2 && text.size() == 2 && text[0] >= 0xD800 && text[0] < 0xDC00 &&
               text[1] >= 0xDC00 && text[1] < 0xE000) {
        // Where wchar_t has 16 bits, a character above 0xFFFF arrives as two units: D840 DC0B
        // gives 0x10000 + (0x40 << 10) + 0x0B = 0x2000B.
        ch = 0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) +
             (static_cast<char32_t>(text[1]) - 0xDC00);
    } else {
        return std::nullopt;
    }
    return ch == 0xFFFD ? std::nullopt : std::optional<char32_t>(ch);
}

// Stores one decoded entry: its character and its kind, or Invalid.
void Store(std::wstring_view text, CharKind& kind, char32_t& ch) {
    const std::optional<char32_t> one = OneChar(text);
    kind = one ? ClassifyChar(*one) : kInvalidKind;
    ch = one.value_or(0xFFFD);
}

// Decodes many short byte strings in one call: each is followed by a line
// feed, which no candidate reads as part of another character, and the
// decoded text is split there again.
template <class OnPiece>
void DecodeSeparated(const std::string& joined, LegacyEncoding encoding, OnPiece&& onPiece) {
    const std::wstring text = platform::DecodeSystemCodePage(joined, encoding);
    std::size_t start = 0;
    // A piece is reported only when its line feed is found, so the input must end with one. An
    // empty piece is reported too, which keeps the callers' counting in step.
    for (std::size_t end = text.find(L'\n'); end != std::wstring::npos;
         start = end + 1, end = text.find(L'\n', start)) {
        onPiece(std::wstring_view(text).substr(start, end - start));
    }
}

} // namespace

const CLegacyCodeTables& CLegacyCodeTables::Instance() {
    // A local static is initialized once even if several threads arrive together; the first call
    // bears the cost of all the decoding.
    static const CLegacyCodeTables tables;
    return tables;
}

CLegacyCodeTables::CLegacyCodeTables()
    : m_gb18030(Build(LegacyEncoding::Gb18030)), m_big5(Build(LegacyEncoding::Big5)),
      m_shiftJis(Build(LegacyEncoding::ShiftJis)),
      m_windows1252(Build(LegacyEncoding::Windows1252)) {}

bool CLegacyCodeTables::IsTrail(LegacyEncoding encoding, std::uint8_t byte) {
    // This range is common to the three double-byte encodings and is accepted for any other value
    // too, so IsLead has to be asked first. Digits are no trails here, so the four-byte forms of
    // GB18030 get no entry.
    if (byte >= 0x40 && byte <= 0x7E) {
        return true;
    }
    switch (encoding) {
    case LegacyEncoding::Gb18030:
        return byte >= 0x80 && byte <= 0xFE;
    case LegacyEncoding::Big5:
        return byte >= 0xA1 && byte <= 0xFE;
    case LegacyEncoding::ShiftJis:
        return byte >= 0x80 && byte <= 0xFC;
    default:
        return false;
    }
}

CLegacyCodeTables::Table CLegacyCodeTables::Build(LegacyEncoding encoding) {
    Table table;
    // Starting out Invalid covers the pairs skipped below and any entry for which the decoder
    // returns no piece.
    table.m_single.fill(kInvalidKind);
    table.m_singleChars.fill(0xFFFD);
    table.m_pairs.assign(kRows * kTrails, kInvalidKind);
    table.m_pairChars.assign(kRows * kTrails, 0xFFFD);
    std::string singles;
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        if (!IsLead(encoding, static_cast<std::uint8_t>(byte))) {
            singles += {static_cast<char>(byte), '\n'};
        }
    }
    std::size_t next = 0x80;
    DecodeSeparated(singles, encoding, [&](std::wstring_view text) {
        // Skips the same lead bytes as the loop above. For Shift_JIS the first piece belongs to
        // 0x80 and the second to 0xA0, since 0x81 to 0x9F are leads.
        while (next <= 0xFF && IsLead(encoding, static_cast<std::uint8_t>(next))) {
            ++next;
        }
        if (next <= 0xFF) {
            Store(text, table.m_single[next - 0x80], table.m_singleChars[next - 0x80]);
            ++next;
        }
    });
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
        // Windows-1252 has no lead bytes, so its pair table stays wholly Invalid.
        if (!IsLead(encoding, static_cast<std::uint8_t>(lead))) {
            continue;
        }
        std::string row;
        std::vector<std::size_t> trails;
        for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
            if (IsTrail(encoding, static_cast<std::uint8_t>(trail))) {
                row += {static_cast<char>(lead), static_cast<char>(trail), '\n'};
                trails.push_back(trail - kFirstTrail);
            }
        }
        std::size_t index = 0;
        DecodeSeparated(row, encoding, [&](std::wstring_view text) {
            if (index < trails.size()) {
                // Lead 0x82 with trail 0xA0 lands at 1 * 191 + 96 = 287.
                const std::size_t at = (lead - kFirstLead) * kTrails + trails[index++];
                Store(text, table.m_pairs[at], table.m_pairChars[at]);
            }
        });
    }
    return table;
}

const CLegacyCodeTables::Table& CLegacyCodeTables::For(LegacyEncoding encoding) const {
    switch (encoding) {
    case LegacyEncoding::Gb18030:
        return m_gb18030;
    case LegacyEncoding::Big5:
        return m_big5;
    case LegacyEncoding::ShiftJis:
        return m_shiftJis;
    default:
        return m_windows1252;
    }
}

} // namespace tags
