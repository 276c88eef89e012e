#include "tags/LegacyTextUnits.h"

#include "platform/LegacyCodePage.h"
#include "tests/tags/Id3Bytes.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>

namespace {

using id3bytes::AsSpan;
using platform::LegacyEncoding;

class DecodeByTablesTest : public ::testing::TestWithParam<LegacyEncoding> {
protected:
    // The tables must give exactly what the platform's decoder gives; text
    // they leave to it does not count.
    static void ExpectSameAsPlatform(const std::string& bytes) {
        const std::optional<std::wstring> byTables =
            tags::DecodeByTables(GetParam(), AsSpan(bytes));
        if (byTables) {
            ASSERT_EQ(*byTables, platform::DecodeSystemCodePage(bytes, GetParam()))
                << ::testing::PrintToString(bytes);
        }
    }
};

TEST_P(DecodeByTablesTest, EverySingleByteAndPairDecodesAsThePlatformDecodes) {
    for (int first = 0x80; first <= 0xFF; ++first) {
        ExpectSameAsPlatform(std::string(1, static_cast<char>(first)));
        for (int second = 0; second <= 0xFF; ++second) {
            ExpectSameAsPlatform({static_cast<char>(first), static_cast<char>(second)});
        }
    }
}

// Text mixing ASCII, digits (GB18030's four-byte form) and high bytes, with
// ill-formed sequences and characters cut at the end.
TEST_P(DecodeByTablesTest, RandomTextDecodesAsThePlatformDecodes) {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> length(1, 12);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> high(0x80, 0xFF);
    std::uniform_int_distribution<int> ascii(0x20, 0x7E);
    std::uniform_int_distribution<int> digit('0', '9');
    for (int n = 0; n < 5000; ++n) {
        std::string bytes;
        for (int i = length(random); i > 0; --i) {
            const int k = kind(random);
            bytes.push_back(static_cast<char>(k < 6   ? high(random)
                                              : k < 8 ? ascii(random)
                                                      : digit(random)));
        }
        ExpectSameAsPlatform(bytes);
    }
}

std::string EncodingTestName(const ::testing::TestParamInfo<LegacyEncoding>& info) {
    switch (info.param) {
    case LegacyEncoding::Gb18030:
        return "Gb18030";
    case LegacyEncoding::Big5:
        return "Big5";
    case LegacyEncoding::ShiftJis:
        return "ShiftJis";
    default:
        return "Windows1252";
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, DecodeByTablesTest,
                         ::testing::Values(LegacyEncoding::Gb18030, LegacyEncoding::Big5,
                                           LegacyEncoding::ShiftJis, LegacyEncoding::Windows1252),
                         EncodingTestName);

TEST(DecodeByTablesTest, LeavesTheFourByteFormOfGb18030ToThePlatform) {
    EXPECT_FALSE(tags::DecodeByTables(LegacyEncoding::Gb18030, AsSpan("a\x81\x30\x81\x30")));
    // Wine has no GB18030 code page (54936) and decodes with GBK instead,
    // which has no four-byte form; Windows and iconv have it.
    if (platform::DecodeCodePageText("\x81\x30\x81\x30", "GB18030") != L"\u0080") {
        GTEST_SKIP() << "this system has no decoder for the four-byte form of GB18030";
    }
    EXPECT_EQ(tags::DecodeLegacy(AsSpan("a\x81\x30\x81\x30"), LegacyEncoding::Gb18030), L"a\u0080");
}

} // namespace
