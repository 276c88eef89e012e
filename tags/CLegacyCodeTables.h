#pragma once

#include "platform/LegacyCodePage.h"
#include "tags/CharClass.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tags {

// The class of every character that Windows-1252 and the double-byte
// candidates (GB18030, Big5, Shift_JIS) give, looked up by its bytes, so that
// judging text costs no converter call. The tables are made once per process
// from the platform's own decoder, so they agree with the text that decoding
// later gives.
class CLegacyCodeTables {
public:
    static const CLegacyCodeTables& Instance();

    // A byte of 0x80 or above that is no lead byte, standing alone.
    CharKind Single(platform::LegacyEncoding encoding, std::uint8_t byte) const;
    // A lead byte and the byte after it; Invalid when they form no character.
    CharKind Pair(platform::LegacyEncoding encoding, std::uint8_t lead, std::uint8_t trail) const;

    static bool IsLead(platform::LegacyEncoding encoding, std::uint8_t byte);
    static bool IsTrail(platform::LegacyEncoding encoding, std::uint8_t byte);

private:
    struct Table {
        std::array<CharKind, 128> single{};
        // Leads 0x81..0xFE by trails 0x40..0xFE.
        std::vector<CharKind> pairs;
    };

    CLegacyCodeTables();
    static Table Build(platform::LegacyEncoding encoding);
    const Table& For(platform::LegacyEncoding encoding) const;

    Table m_gb18030;
    Table m_big5;
    Table m_shiftJis;
    Table m_windows1252;
};

} // namespace tags
