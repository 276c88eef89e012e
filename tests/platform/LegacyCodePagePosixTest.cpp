/*
 * Checks how legacy text is decoded on POSIX systems, from choosing a code page by name to turning
 * bytes into wide text. Fixed byte sequences with known results cover the converter and its
 * replacement of invalid input. Other tests compare the ASCII shortcut and the per-encoding
 * decoder with the system converter, so that a faster way cannot change a result. The last tests
 * switch between code pages, first in turn on one thread and then on several threads at once.
 */
#include "platform/LegacyCodePage.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::LegacyEncoding;

TEST(ChooseLegacyCodePageTest, DetectsUnlessANameIsGivenAndWarnsOnlyForUnknownNames) {
    // A leftover text shows that a call with nothing to warn about clears the warning instead of
    // leaving it as it was.
    std::string warning = "stale";
    EXPECT_EQ(platform::ChooseLegacyCodePage(nullptr, warning), std::nullopt);
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(platform::ChooseLegacyCodePage("", warning), std::nullopt);
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(platform::ChooseLegacyCodePage("auto", warning), std::nullopt);
    EXPECT_EQ(platform::ChooseLegacyCodePage("AUTO", warning), std::nullopt);
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(platform::ChooseLegacyCodePage("CP1252", warning), "CP1252");
    EXPECT_EQ(platform::ChooseLegacyCodePage("GB18030", warning), "GB18030");
    EXPECT_TRUE(warning.empty());
    // An unknown name falls back to detection, as if no name were given, and the warning quotes
    // the name.
    EXPECT_EQ(platform::ChooseLegacyCodePage("NO-SUCH-CODEPAGE", warning), std::nullopt);
    EXPECT_NE(warning.find("NO-SUCH-CODEPAGE"), std::string::npos);
}

TEST(LegacyEncodingPreferenceTest, PutsTheSystemEncodingFirstAndNamesEveryCandidateOnce) {
    const auto order = platform::LegacyEncodingPreference();
    // Equal size together with a count of one for each candidate makes the order a permutation:
    // nothing is missing, repeated or added.
    ASSERT_EQ(order.size(), std::size(platform::kDetectedEncodings));
    EXPECT_EQ(order.front(), platform::SystemLegacyEncoding());
    for (LegacyEncoding candidate : platform::kDetectedEncodings) {
        EXPECT_EQ(std::count(order.begin(), order.end(), candidate), 1);
    }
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

// Invalid bytes still give a text, with U+FFFD in their place; an empty optional is kept for a
// code page that is not known.
TEST_P(DecodeCodePageTest, DecodesAndReplacesInvalidSequences) {
    const DecodeCase& c = GetParam();
    const std::optional<std::wstring> text = platform::DecodeCodePageText(c.bytes, c.codePage);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.expected);
}

// The four bytes 81 30 81 30 form one GB18030 character, U+0080, while a lone 0x81 at the end is a
// cut-off character and gives a single U+FFFD. Some literals are split because a following b or c
// would be read as another digit of the hex escape. In CP1258 the byte 0xEC is a combining acute
// accent, so a and 0xEC come out composed as U+00E1; plain abc shows that the last letter held
// back is still written at the end of the text.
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
                      // CP1258 holds each letter back in case an accent follows.
                      DecodeCase{"CP1258", "abc", L"abc"}, DecodeCase{"CP1258", "a\xEC", L"\u00E1"},
                      DecodeCase{"CP1258",
                                 "ab\x81"
                                 "c",
                                 L"ab\uFFFDc"},
                      DecodeCase{"GB18030", "", L""}));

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
            // Appends two characters by count, so zero bytes are kept as well. The 128 x 128 pairs
            // make 32768 bytes.
            bytes += {static_cast<char>(first), static_cast<char>(second)};
            expected += {static_cast<wchar_t>(first), static_cast<wchar_t>(second)};
        }
    }
    ASSERT_FALSE(platform::AsciiTransparentCodePages().empty());
    for (std::string_view name : platform::AsciiTransparentCodePages()) {
        const std::optional<std::wstring> text =
            platform::DecodeCodePageText(bytes, std::string(name));
        ASSERT_TRUE(text.has_value()) << name;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both 32768-character strings.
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

// The whole name has to match, apart from case: GB1803 is one character short of a listed name and
// GB180300 one too long, and both are refused, as is the empty name.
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

// Whichever way a text takes, the result is the system converter's.
TEST_P(LegacyTextTest, MatchesTheConverter) {
    for (LegacyEncoding encoding : {LegacyEncoding::Gb18030, LegacyEncoding::Big5,
                                    LegacyEncoding::ShiftJis, LegacyEncoding::Windows1252}) {
        EXPECT_EQ(platform::DecodeLegacyText(GetParam(), encoding),
                  platform::DecodeSystemCodePage(GetParam(), encoding))
            << platform::LegacyEncodingName(encoding);
    }
}

// The texts are pure ASCII, control characters, a high byte at the very end, a high byte at the
// start, and long runs. The run of 600 bytes 0xC4 is 300 two-byte characters in GB18030 but 600
// characters in Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Texts, LegacyTextTest,
    ::testing::Values(std::string(""), std::string("Artist 12"), std::string("\x7E\x7F\x01 \t"),
                      std::string("tab\tand\x1B escape"), std::string("ends high\x80"),
                      std::string("\xD6\xD0\xCE\xC4 mixed"), std::string("\xFF"),
                      std::string(600, 'a'), std::string(600, '\xC4')));

struct EncodingCase {
    const char* name;
    LegacyEncoding encoding;
    std::string bytes;
    std::wstring expected;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeLegacyEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// Expected texts are written out here, since these encodings follow the Windows code pages where a
// plain converter may differ.
TEST_P(DecodeLegacyEncodingTest, DecodesAsTheWindowsCodePageDoes) {
    EXPECT_EQ(platform::DecodeLegacyText(GetParam().bytes, GetParam().encoding),
              GetParam().expected);
}

// Byte 0x5C stays a backslash and 0x7E a tilde in Shift_JIS, both beside a Japanese character and
// in text that is ASCII throughout. Big5 maps A3 E1 to the euro sign. The case names become part
// of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeLegacyEncodingTest,
    ::testing::Values(
        EncodingCase{"Utf8ReplacesBadBytes", LegacyEncoding::Utf8, "caf\xC3\xA9 \xFF",
                     L"caf\u00E9 \uFFFD"},
        EncodingCase{"Gb18030", LegacyEncoding::Gb18030, "\xD6\xD0\xCE\xC4", L"\u4E2D\u6587"},
        EncodingCase{"Big5WithTheEuroOfCodePage950", LegacyEncoding::Big5, "\xA4\xA4\xA3\xE1",
                     L"\u4E2D\u20AC"},
        EncodingCase{"ShiftJisKeepsBackslashAndTilde", LegacyEncoding::ShiftJis, "\x82\xA0\\~",
                     L"\u3042\\~"},
        EncodingCase{"ShiftJisAsciiOnly", LegacyEncoding::ShiftJis, "AC\\DC~", L"AC\\DC~"},
        EncodingCase{"Windows1252", LegacyEncoding::Windows1252, "\x80\x93x\x94\xE9",
                     L"\u20AC\u201Cx\u201D\u00E9"},
        EncodingCase{"Windows1252UndefinedByte", LegacyEncoding::Windows1252, "a\x81", L"a\uFFFD"},
        EncodingCase{"Ascii", LegacyEncoding::Ascii, "Song 1", L"Song 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each thread keeps converters for a few code pages; cycling through more
// of them than it keeps must still give each text its own code page.
TEST(DecodeCodePageTest, ManyCodePagesInTurnEachDecodeRight) {
    const std::pair<const char*, std::wstring> pages[] = {
        {"GB18030", L"\u4E2D"}, {"CP950", L"\u4E2D"},  {"CP932", L"\u4E2D"},
        {"CP1252", L"\u00C3"},  {"CP1251", L"\u0413"}, {"CP1253", L"\u0393"},
        {"CP1250", L"\u0102"},  {"EUC-KR", L"\uFFFD"}};
    // Runs parallel to pages, by index. The single byte 0xC3 means a different letter in each of
    // the four CP125x pages, so a converter taken from the wrong page shows at once. For EUC-KR it
    // is only the first half of a character and gives U+FFFD.
    const std::string bytes[] = {"\xD6\xD0", "\xA4\xA4", "\x92\x86", "\xC3",
                                 "\xC3",     "\xC3",     "\xC3",     "\xC3"};
    // Later rounds return to pages whose converters may have been dropped in between.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < std::size(pages); ++i) {
            EXPECT_EQ(platform::DecodeCodePageText(bytes[i], pages[i].first), pages[i].second)
                << pages[i].first << " in round " << round;
        }
    }
}

TEST(DecodeCodePageTest, ThreadsDecodeWithDifferentCodePagesAtOnce) {
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, so each thread can count in its own
    // element without a lock. The counts are read only after every thread is joined.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run.
        threads.emplace_back([t, &failures] {
            const bool chinese = t % 2 == 0;
            for (int i = 0; i < 500; ++i) {
                const auto text = chinese ? platform::DecodeCodePageText("\xD6\xD0", "GB18030")
                                          : platform::DecodeCodePageText("\xE9", "CP1252");
                // The empty optional is tested first, so a failed decode is counted instead of
                // being dereferenced.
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
