#include "platform/LegacyCodePage.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ChooseLegacyCodePageTest, DefaultsToTheSystemsCodePageAndWarnsOnlyForUnknownNames) {
    const std::string system = platform::SystemLegacyCodePage();
    ASSERT_TRUE(platform::IsCodePageKnown(system)) << system;
    std::string warning = "stale";
    EXPECT_EQ(platform::ChooseLegacyCodePage(nullptr, warning), system);
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(platform::ChooseLegacyCodePage("", warning), system);
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(platform::ChooseLegacyCodePage("CP1252", warning), "CP1252");
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(platform::ChooseLegacyCodePage("NO-SUCH-CODEPAGE", warning), system);
    EXPECT_NE(warning.find("NO-SUCH-CODEPAGE"), std::string::npos);
}

struct DecodeCase {
    const char* codePage;
    std::string bytes;
    std::wstring expected;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.codePage << ", " << c.bytes.size() << " bytes";
}

class DecodeCodePageTest : public ::testing::TestWithParam<DecodeCase> {};

// Valid text decodes alike with every system's converter; what becomes of
// invalid bytes is each system's own rule (see the POSIX cases).
TEST_P(DecodeCodePageTest, DecodesValidText) {
    const DecodeCase& c = GetParam();
    const std::optional<std::wstring> text = platform::DecodeCodePageText(c.bytes, c.codePage);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeCodePageTest,
    ::testing::Values(DecodeCase{"GB18030", "\xD6\xD0\xCE\xC4 ok", L"\u4E2D\u6587 ok"},
                      DecodeCase{"CP1252", "\x80 caf\xE9", L"\u20AC caf\u00E9"},
                      DecodeCase{"BIG5", "\xA4\xA4\xA4\xE5", L"\u4E2D\u6587"},
                      DecodeCase{"SHIFT_JIS", "\x82\xA0", L"\u3042"},
                      DecodeCase{"CP1251", "\xCF\xF0\xE8", L"\u041F\u0440\u0438"},
                      DecodeCase{"CP1258", "abc", L"abc"}, DecodeCase{"GB18030", "", L""}));

TEST(DecodeCodePageTest, UnknownCodePageGivesNothing) {
    EXPECT_FALSE(platform::DecodeCodePageText("abc", "NO-SUCH-CODEPAGE").has_value());
    EXPECT_FALSE(platform::IsCodePageKnown("NO-SUCH-CODEPAGE"));
}

// Text of bytes below 0x80 skips the converter for the encodings listed as
// ASCII-transparent. Each one must give every such byte as itself, alone and
// after every other such byte, exactly as the converter does.
TEST(AsciiTransparentCodePagesTest, ConverterGivesEveryAsciiByteAsItself) {
    std::string bytes;
    std::wstring expected;
    for (int first = 0; first < 0x80; ++first) {
        for (int second = 0; second < 0x80; ++second) {
            bytes += {static_cast<char>(first), static_cast<char>(second)};
            expected += {static_cast<wchar_t>(first), static_cast<wchar_t>(second)};
        }
    }
    ASSERT_FALSE(platform::AsciiTransparentCodePages().empty());
    for (std::string_view name : platform::AsciiTransparentCodePages()) {
        // Windows has no decoder for some of these names (EUC-TW); a name
        // the system cannot decode is never chosen, so it needs no check.
        if (!platform::IsCodePageKnown(std::string(name))) {
            continue;
        }
        const std::optional<std::wstring> text =
            platform::DecodeCodePageText(bytes, std::string(name));
        ASSERT_TRUE(text.has_value()) << name;
        EXPECT_TRUE(*text == expected) << name;
    }
}

struct TransparentCase {
    const char* name;
    bool transparent;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const TransparentCase& c, std::ostream* os) {
    *os << c.name;
}

class IsAsciiTransparentTest : public ::testing::TestWithParam<TransparentCase> {};

TEST_P(IsAsciiTransparentTest, KnowsTheNameInAnyCase) {
    EXPECT_EQ(platform::IsAsciiTransparent(GetParam().name), GetParam().transparent);
}

// Shift_JIS reads 0x5C as a yen sign and 0x7E as an overline; UTF-7, HZ and
// ISO-2022-JP switch state on ASCII bytes.
INSTANTIATE_TEST_SUITE_P(
    Names, IsAsciiTransparentTest,
    ::testing::Values(TransparentCase{"GB18030", true}, TransparentCase{"gb18030", true},
                      TransparentCase{"Cp1252", true}, TransparentCase{"GB1803", false},
                      TransparentCase{"GB180300", false}, TransparentCase{"SHIFT_JIS", false},
                      TransparentCase{"UTF-7", false}, TransparentCase{"HZ", false},
                      TransparentCase{"ISO-2022-JP", false}, TransparentCase{"", false}));

class LegacyTextTest : public ::testing::TestWithParam<std::string> {};

// Whichever way a text takes, the result is the converter's.
TEST_P(LegacyTextTest, MatchesTheConverter) {
    const std::optional<std::wstring> converted =
        platform::DecodeCodePageText(GetParam(), platform::LegacyCodePageName());
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(platform::DecodeLegacyText(GetParam()), *converted);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LegacyTextTest,
    ::testing::Values(std::string(""), std::string("Artist 12"), std::string("\x7E\x7F\x01 \t"),
                      std::string("tab\tand\x1B escape"), std::string("ends high\x80"),
                      std::string("\xD6\xD0\xCE\xC4 mixed"), std::string("\xFF"),
                      std::string(600, 'a'), std::string(600, '\xC4')));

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
