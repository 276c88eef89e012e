#include "platform/LegacyCodePage.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ChooseLegacyCodePageTest, DefaultsToGb18030AndWarnsOnlyForUnknownNames) {
    std::string warning = "stale";
    EXPECT_EQ(platform::ChooseLegacyCodePage(nullptr, warning), "GB18030");
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(platform::ChooseLegacyCodePage("", warning), "GB18030");
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(platform::ChooseLegacyCodePage("CP1252", warning), "CP1252");
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(platform::ChooseLegacyCodePage("NO-SUCH-CODEPAGE", warning), "GB18030");
    EXPECT_NE(warning.find("NO-SUCH-CODEPAGE"), std::string::npos);
}

struct DecodeCase {
    const char* codePage;
    std::string bytes;
    std::wstring expected;
};

class DecodeCodePageTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCodePageTest, DecodesAndReplacesInvalidSequences) {
    const DecodeCase& c = GetParam();
    const std::optional<std::wstring> text = platform::DecodeCodePageText(c.bytes, c.codePage);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeCodePageTest,
    ::testing::Values(DecodeCase{"GB18030", "\xD6\xD0\xCE\xC4 ok", L"\u4E2D\u6587 ok"},
                      DecodeCase{"GB18030", "\x81\x30\x81\x30", L"\u0080"},
                      DecodeCase{"GB18030",
                                 "a\xFF"
                                 "b",
                                 L"a\uFFFDb"},
                      DecodeCase{"GB18030", "ab\x81", L"ab\uFFFD"},
                      DecodeCase{"CP1252", "\x80 caf\xE9", L"\u20AC caf\u00E9"},
                      DecodeCase{"BIG5", "\xA4\xA4\xA4\xE5", L"\u4E2D\u6587"},
                      DecodeCase{"SHIFT_JIS", "\x82\xA0", L"\u3042"},
                      DecodeCase{"CP1251", "\xCF\xF0\xE8", L"\u041F\u0440\u0438"},
                      DecodeCase{"GB18030", "", L""}));

TEST(DecodeCodePageTest, UnknownCodePageGivesNothing) {
    EXPECT_FALSE(platform::DecodeCodePageText("abc", "NO-SUCH-CODEPAGE").has_value());
    EXPECT_FALSE(platform::IsCodePageKnown("NO-SUCH-CODEPAGE"));
}

TEST(DecodeCodePageTest, ThreadsDecodeWithDifferentCodePagesAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            const bool chinese = t % 2 == 0;
            for (int i = 0; i < 500; ++i) {
                const auto text = chinese ? platform::DecodeCodePageText("\xD6\xD0", "GB18030")
                                          : platform::DecodeCodePageText("\xE9", "CP1252");
                if (!text || *text != (chinese ? L"\u4E2D" : L"\u00E9")) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
