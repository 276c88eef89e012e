/*
 * Checks the conversions between UTF-8 bytes, wide text and UTF-16 with one table of matching
 * forms. Each row is converted in both directions, appended to existing text, and decoded once
 * more in the mode that replaces invalid bytes. A byte that is not valid UTF-8 becomes the unit
 * 0xDC00 plus its value, which lets the original bytes be restored. The separate tests cover
 * surrogates outside that escape range and a text with every byte but zero.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using platform::Utf16ToWide;
using platform::Utf8ToWide;
using platform::WideToUtf16;
using platform::WideToUtf8;

// The same text in three forms. The wide and UTF-16 forms have different lengths for characters
// above U+FFFF where wchar_t has 32 bits.
struct CodecCase {
    const char* label;
    std::string bytes;
    std::wstring wide;
    std::u16string units;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CodecCase& c, std::ostream* os) {
    *os << c.label;
}

// Wide text of the given code points: one unit each where wchar_t holds
// UTF-32, a surrogate pair above U+FFFF where it holds UTF-16 (Windows).
std::wstring Wide(std::initializer_list<char32_t> code) {
    std::wstring out;
    for (char32_t c : code) {
        if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
            // For U+1F3B5 the offset is 0xF3B5: its upper bits 0x3C give 0xD83C and its lower ten
            // bits 0x3B5 give 0xDFB5.
            out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

class TextCodecRoundTrip : public ::testing::TestWithParam<CodecCase> {};

TEST_P(TextCodecRoundTrip, BytesWideAndUtf16AgreeBothWays) {
    const CodecCase& c = GetParam();
    EXPECT_EQ(Utf8ToWide(c.bytes), c.wide);
    EXPECT_EQ(WideToUtf8(c.wide), c.bytes);
    EXPECT_EQ(WideToUtf16(c.wide), c.units);
    EXPECT_EQ(Utf16ToWide(c.units), c.wide);
    // The starting text shows that the call adds to the string and does not overwrite it.
    std::u16string appended = u"/x/";
    platform::AppendUtf8AsUtf16(appended, c.bytes);
    EXPECT_EQ(appended, u"/x/" + c.units);
}

// Text that is only shown gets U+FFFD exactly where a name keeps its escape.
TEST_P(TextCodecRoundTrip, ReplacingPutsTheReplacementCharacterWhereAnEscapeWouldStand) {
    std::wstring expected = GetParam().wide;
    for (wchar_t& ch : expected) {
        // With a 16-bit wchar_t this also matches the low half of a pair, so a table character
        // above U+FFFF needs a low half outside this range. U+1F3B5 ends in 0xDFB5 and qualifies.
        if (ch >= 0xDC80 && ch <= 0xDCFF) {
            ch = L'\uFFFD';
        }
    }
    EXPECT_EQ(Utf8ToWide(GetParam().bytes, platform::InvalidUtf8::Replace), expected);
}

// A broken sequence is escaped byte by byte and decoding resumes at the very next byte: in C3 C3
// A9 the first byte becomes 0xDCC3, and the other two still form U+00E9. Overlong forms, encoded
// surrogates and values above U+10FFFF count as broken too.
INSTANTIATE_TEST_SUITE_P(
    Table, TextCodecRoundTrip,
    ::testing::Values(
        CodecCase{"Empty", "", L"", u""},
        CodecCase{"Ascii", "Artist - Title.mp3", L"Artist - Title.mp3", u"Artist - Title.mp3"},
        CodecCase{"TwoByte", "caf\xc3\xa9", Wide({'c', 'a', 'f', 0xE9}), u"caf\u00e9"},
        CodecCase{"Cjk", "\xe9\x9f\xb3\xe4\xb9\x90/\xe5\x85\xb6\xe4\xbb\x96",
                  Wide({0x97F3, 0x4E50, '/', 0x5176, 0x4ED6}), u"\u97f3\u4e50/\u5176\u4ed6"},
        CodecCase{"Astral", "\xf0\x9f\x8e\xb5!", Wide({0x1F3B5, '!'}),
                  std::u16string{0xD83C, 0xDFB5, u'!'}},
        CodecCase{"HighestCodePoint", "\xf4\x8f\xbf\xbf", Wide({0x10FFFF}),
                  std::u16string{0xDBFF, 0xDFFF}},
        CodecCase{"Latin1Byte", "caf\xe9.mp3", Wide({'c', 'a', 'f', 0xDCE9, '.', 'm', 'p', '3'}),
                  std::u16string{u'c', u'a', u'f', 0xDCE9, u'.', u'm', u'p', u'3'}},
        CodecCase{"StrayContinuation", "\x80\xbf", Wide({0xDC80, 0xDCBF}),
                  std::u16string{0xDC80, 0xDCBF}},
        CodecCase{"Truncated", "a\xe4\xb8", Wide({'a', 0xDCE4, 0xDCB8}),
                  std::u16string{u'a', 0xDCE4, 0xDCB8}},
        CodecCase{"Overlong", "\xc0\xaf", Wide({0xDCC0, 0xDCAF}), std::u16string{0xDCC0, 0xDCAF}},
        CodecCase{"EncodedSurrogate", "\xed\xa0\x80", Wide({0xDCED, 0xDCA0, 0xDC80}),
                  std::u16string{0xDCED, 0xDCA0, 0xDC80}},
        CodecCase{"AboveUnicode", "\xf4\x90\x80\x80", Wide({0xDCF4, 0xDC90, 0xDC80, 0xDC80}),
                  std::u16string{0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
        CodecCase{"BadLeadThenGoodPair", "\xc3\xc3\xa9", Wide({0xDCC3, 0xE9}),
                  std::u16string{0xDCC3, 0xE9}},
        CodecCase{"AstralThenEscape", "\xf0\x9f\x8e\xb5\xff", Wide({0x1F3B5, 0xDCFF}),
                  std::u16string{0xD83C, 0xDFB5, 0xDCFF}}),
    [](const auto& info) { return std::string(info.param.label); });

// Escapes cover 0xDC80 to 0xDCFF, so 0xDC7F lies just below them and stands for no byte.
TEST(TextCodec, SurrogatesThatAreNoByteEscapeBecomeReplacementCharacter) {
    const std::string replacement = "\xef\xbf\xbd";
    EXPECT_EQ(WideToUtf8(Wide({0xD800})), replacement);
    EXPECT_EQ(WideToUtf8(Wide({0xDC7F})), replacement);
    // The low half comes before the high one, so they form no pair and each gets its own
    // replacement.
    EXPECT_EQ(WideToUtf8(Wide({'a', 0xDFFF, 0xDBFF, 'b'})), "a" + replacement + replacement + "b");
    // Only a wchar_t of 32 bits can hold a value above Unicode at all.
    if constexpr (sizeof(wchar_t) == 4) {
        EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), replacement);
    }
}

TEST(TextCodec, LoneUtf16SurrogatesStayAsTheyAre) {
    // Three ways to be unpaired: a low half first, a high half before a letter, and a high half at
    // the end.
    const std::u16string units{0xDC00, 0xD800, u'x', 0xD801};
    EXPECT_EQ(Utf16ToWide(units), Wide({0xDC00, 0xD800, 'x', 0xD801}));
}

TEST(TextCodec, EveryByteSurvivesARoundTripThroughUtf16) {
    std::string all;
    // In rising order no lead byte is followed by a continuation byte, so 0x80 to 0xFF all take
    // the escape route, 128 units after 127 ASCII ones.
    for (int b = 1; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(WideToUtf8(Utf16ToWide(WideToUtf16(Utf8ToWide(all)))), all);
}

} // namespace
