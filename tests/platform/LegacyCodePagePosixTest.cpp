#include "platform/LegacyCodePage.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct InvalidCase {
    const char* label;
    const char* codePage;
    std::string bytes;
    std::wstring expected;
};

[[maybe_unused]] void PrintTo(const InvalidCase& c, std::ostream* os) {
    *os << c.label;
}

class DecodeInvalidTextTest : public ::testing::TestWithParam<InvalidCase> {};

// The converter here stops at bytes that are invalid in the encoding; each
// such sequence becomes one U+FFFD and decoding goes on after it.
TEST_P(DecodeInvalidTextTest, ReplacesEachInvalidSequence) {
    const InvalidCase& c = GetParam();
    const std::optional<std::wstring> text = platform::DecodeCodePageText(c.bytes, c.codePage);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeInvalidTextTest,
    ::testing::Values(InvalidCase{"FourByteGb18030", "GB18030", "\x81\x30\x81\x30", L"\u0080"},
                      InvalidCase{"BadByteInside", "GB18030",
                                  "a\xFF"
                                  "b",
                                  L"a\uFFFDb"},
                      InvalidCase{"CutAtTheEnd", "GB18030", "ab\x81", L"ab\uFFFD"},
                      // CP1258 holds each letter back in case an accent follows.
                      InvalidCase{"Cp1258Accent", "CP1258", "a\xEC", L"\u00E1"},
                      InvalidCase{"Cp1258Unmapped", "CP1258",
                                  "ab\x81"
                                  "c",
                                  L"ab\uFFFDc"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
