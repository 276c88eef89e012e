/*
 * Encodes wide text into a legacy encoding, compares the bytes with a known sequence, and decodes
 * them again to get the same text back. Where the encoding has no such character, the encoder must
 * return nothing, and the round trip is skipped.
 */
#include "platform/LegacyTextEncoder.h"

#include "platform/LegacyCodePage.h"

#include <gtest/gtest.h>

namespace {

using platform::LegacyEncoding;

struct EncodeCase {
    const char* name;
    LegacyEncoding encoding;
    std::wstring text;
    std::string bytes; // empty: the encoding cannot hold the text
};

class LegacyTextEncoderTest : public ::testing::TestWithParam<EncodeCase> {};

// Text goes into the encoding's bytes and back to the same text; a character
// the encoding lacks gives nothing rather than a stand-in.
TEST_P(LegacyTextEncoderTest, WritesWhatTheDecoderReads) {
    const auto encoded = platform::EncodeLegacyText(GetParam().text, GetParam().encoding);
    // Empty bytes stand for a refusal, so a case for empty text cannot be written in this table.
    if (GetParam().bytes.empty()) {
        EXPECT_FALSE(encoded);
        return;
    }
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, GetParam().bytes);
    // Catches an encoder and decoder that disagree on a mapping.
    EXPECT_EQ(platform::DecodeLegacyText(*encoded, GetParam().encoding), GetParam().text);
}

// Han characters take two bytes each in GB18030 and Big5, while ASCII around them is unchanged. In
// UTF-8, U+6625 splits into bits 0110, 011000 and 100101, giving E6 98 A5.
INSTANTIATE_TEST_SUITE_P(
    Encodings, LegacyTextEncoderTest,
    ::testing::Values(
        EncodeCase{"Gbk", LegacyEncoding::Gb18030, L"\u6625\u5929 - A.mp3",
                   "\xB4\xBA\xCC\xEC - A.mp3"},
        EncodeCase{"ShiftJis", LegacyEncoding::ShiftJis, L"\u3055\u304f\u3089",
                   "\x82\xB3\x82\xAD\x82\xE7"},
        EncodeCase{"Big5", LegacyEncoding::Big5, L"\u4e2d\u6587", "\xA4\xA4\xA4\xE5"},
        EncodeCase{"Windows1252", LegacyEncoding::Windows1252, L"Caf\u00e9", "Caf\xE9"},
        EncodeCase{"Utf8", LegacyEncoding::Utf8, L"\u6625", "\xE6\x98\xA5"},
        EncodeCase{"Ascii", LegacyEncoding::Ascii, L"Band - One.mp3", "Band - One.mp3"},
        EncodeCase{"AsciiRefusesHan", LegacyEncoding::Ascii, L"\u6625", ""},
        EncodeCase{"ShiftJisRefusesHangul", LegacyEncoding::ShiftJis, L"\ud55c", ""},
        EncodeCase{"Windows1252RefusesCyrillic", LegacyEncoding::Windows1252, L"\u0416", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
