#include "tags/LegacyTextDetector.h"

#include "tags/LegacyTextUnits.h"
#include "tests/tags/Id3Bytes.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using id3bytes::AsSpan;
using platform::LegacyEncoding;

struct Field {
    std::string bytes;
    bool cut = false;
};

struct DetectCase {
    const char* name;
    std::vector<Field> fields;
    LegacyEncoding expected;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const DetectCase& c, std::ostream* os) {
    *os << c.name;
}

class DetectLegacyEncodingTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectLegacyEncodingTest, JudgesTheFieldsOfATagTogether) {
    std::vector<tags::LegacyPiece> pieces;
    for (const Field& field : GetParam().fields) {
        pieces.push_back({AsSpan(field.bytes), field.cut});
    }
    EXPECT_EQ(tags::DetectLegacyEncoding(pieces), GetParam().expected);
}

// The hard cases: short text whose bytes several candidates can read.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectLegacyEncodingTest,
    ::testing::Values(
        DetectCase{"PlainAsciiStaysAscii", {{"Song"}, {"Band"}, {"2004"}}, LegacyEncoding::Ascii},
        // 睡在我上铺的兄弟 老狼 in UTF-8, cut inside a character at 30 bytes.
        DetectCase{"Utf8CutAtTheWidthOfAnId3v1Field",
                   {{"\xE7\x9D\xA1\xE5\x9C\xA8\xE6\x88\x91\xE4\xB8\x8A\xE9\x93\xBA\xE7\x9A\x84"
                     "\xE5\x85\x84\xE5\xBC\x9F \xE8\x80\x81\xE7\x8B\xBC \xE6\xA0",
                     true}},
                   LegacyEncoding::Utf8},
        // 猫 in GBK is also "è" in UTF-8.
        DetectCase{"OneHanCharacterInGbk", {{"\xC3\xA8"}, {"DISH//"}}, LegacyEncoding::Gb18030},
        // "÷" in UTF-8 is also 梅 in GBK.
        DetectCase{"OneSignInUtf8",
                   {{"Shape of You"}, {"Ed Sheeran"}, {"\xC3\xB7"}},
                   LegacyEncoding::Utf8},
        // "ör" and "ós" are valid GBK characters.
        DetectCase{"LatinWordsThatAreValidGbk",
                   {{"Hopp\xEDpolla"}, {"Sigur R\xF3s"}},
                   LegacyEncoding::Windows1252},
        DetectCase{
            "TypographicApostrophe", {{"Don\x92t Stop Me Now"}}, LegacyEncoding::Windows1252},
        // 晴天 in Big5, which is also valid GBK.
        DetectCase{"Big5TitleAlone", {{"\xB4\xB8\xA4\xD1"}}, LegacyEncoding::Big5},
        // 晴天 in GBK.
        DetectCase{"GbkTitleAlone", {{"\xC7\xE7\xCC\xEC"}}, LegacyEncoding::Gb18030},
        // 夜に駆ける in Shift_JIS.
        DetectCase{"ShiftJisKanaAndKanji",
                   {{"\x96\xE9\x82\xC9\x8B\xEC\x82\xAF\x82\xE9"}},
                   LegacyEncoding::ShiftJis},
        // Кино in UTF-8.
        DetectCase{"CyrillicInUtf8", {{"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"}}, LegacyEncoding::Utf8},
        // A field that no candidate reads: the system's encoding.
        DetectCase{"NothingFitsGivesTheSystemEncoding", {{"a\x90"}}, LegacyEncoding::Gb18030},
        // The same two bytes, 猫 in GBK or "è" in UTF-8, read as the other
        // fields of their tag are written.
        DetectCase{"AmbiguousFieldFollowsGbkFields",
                   {{"\xC3\xA8"}, {"\xD6\xDC\xBD\xDC\xC2\xD7"}},
                   LegacyEncoding::Gb18030},
        DetectCase{"AmbiguousFieldFollowsUtf8Fields",
                   {{"\xC3\xA8"}, {"Caf\xC3\xA9 de Flore"}},
                   LegacyEncoding::Utf8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChooseTagEncodingTest, ATagWithoutLegacyTextHasNoEncoding) {
    const std::vector<tags::LegacyPiece> none;
    EXPECT_EQ(tags::ChooseTagEncoding(none), std::nullopt);
    const std::vector<tags::LegacyPiece> empty(3);
    EXPECT_EQ(tags::ChooseTagEncoding(empty), std::nullopt);
}

struct LengthCase {
    const char* name;
    LegacyEncoding encoding;
    std::string bytes;
    std::size_t complete;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

class CompleteLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CompleteLengthTest, LeavesOutACharacterCutInTwo) {
    EXPECT_EQ(tags::CompleteLength(GetParam().encoding, AsSpan(GetParam().bytes)),
              GetParam().complete);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompleteLengthTest,
    ::testing::Values(
        LengthCase{"GbkLeadAtTheEnd", LegacyEncoding::Gb18030, "ab\xC4\xE3\xC4", 4},
        LengthCase{"GbkWhole", LegacyEncoding::Gb18030, "\xC4\xE3", 2},
        LengthCase{"Gb18030FourByteCut", LegacyEncoding::Gb18030, "a\x81\x30\x81", 1},
        LengthCase{"Gb18030FourByteWhole", LegacyEncoding::Gb18030, "\x81\x30\x81\x30", 4},
        LengthCase{"Utf8Cut", LegacyEncoding::Utf8, "a\xE4\xB8", 1},
        LengthCase{"Utf8Whole", LegacyEncoding::Utf8, "a\xE4\xB8\xAD", 4},
        LengthCase{"Big5LeadAtTheEnd", LegacyEncoding::Big5, "\xA4\xA4\xA4", 2},
        LengthCase{"ShiftJisHalfWidthKanaIsWhole", LegacyEncoding::ShiftJis, "\xB1", 1},
        LengthCase{"ShiftJisLeadAtTheEnd", LegacyEncoding::ShiftJis, "\x82\xA0\x82", 2},
        LengthCase{"Windows1252IsAlwaysWhole", LegacyEncoding::Windows1252, "caf\xE9", 4}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
