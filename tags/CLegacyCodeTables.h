#pragma once

#include "platform/LegacyCodePage.h"
#include "tags/CharClass.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tags {

// Every character that Windows-1252 and the double-byte candidates
// (GB18030, Big5, Shift_JIS) give, with its kind, looked up by its bytes, so
// that neither judging nor decoding text costs a converter call. The tables
// are made once per process from the platform's own decoder, so they give
// the very text that decoding with it gives.
class CLegacyCodeTables {
public:
    // The characters of one encoding.
    class Table {
    public:
        // A byte of 0x80 or above that is no lead byte, standing alone.
        CharKind Single(std::uint8_t byte) const { return m_single[byte - 0x80]; }
        char32_t SingleChar(std::uint8_t byte) const { return m_singleChars[byte - 0x80]; }
        // A lead byte and the byte after it; Invalid when they form no
        // character.
        CharKind Pair(std::uint8_t lead, std::uint8_t trail) const {
            return lead >= kFirstLead && trail >= kFirstTrail && trail <= kLastTrail
                       ? m_pairs[(lead - kFirstLead) * kTrails + (trail - kFirstTrail)]
                       : kInvalidKind;
        }
        // The character of a pair whose kind is not Invalid.
        char32_t PairChar(std::uint8_t lead, std::uint8_t trail) const {
            return m_pairChars[(lead - kFirstLead) * kTrails + (trail - kFirstTrail)];
        }

    private:
        friend class CLegacyCodeTables;
        static constexpr std::uint8_t kFirstLead = 0x81;
        static constexpr std::uint8_t kFirstTrail = 0x40;
        static constexpr std::uint8_t kLastTrail = 0xFE;
        static constexpr std::size_t kTrails = kLastTrail - kFirstTrail + 1;

        std::array<CharKind, 128> m_single;
        std::array<char32_t, 128> m_singleChars;
        // Leads 0x81..0xFF by trails 0x40..0xFE; no lead byte is 0xFF.
        std::vector<CharKind> m_pairs;
        std::vector<char32_t> m_pairChars;
    };

    static const CLegacyCodeTables& Instance();

    // The table of Gb18030, Big5, ShiftJis or Windows1252.
    const Table& For(platform::LegacyEncoding encoding) const;

    static bool IsLead(platform::LegacyEncoding encoding, std::uint8_t byte) {
        switch (encoding) {
        case platform::LegacyEncoding::Gb18030:
        case platform::LegacyEncoding::Big5:
            return byte >= 0x81 && byte <= 0xFE;
        case platform::LegacyEncoding::ShiftJis:
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        default:
            return false;
        }
    }
    static bool IsTrail(platform::LegacyEncoding encoding, std::uint8_t byte);

private:
    CLegacyCodeTables();
    static Table Build(platform::LegacyEncoding encoding);

    Table m_gb18030;
    Table m_big5;
    Table m_shiftJis;
    Table m_windows1252;
};

} // namespace tags
