/*
 * Runs the text decoding and trimming functions of the tags namespace over tables of inputs with
 * their expected wide strings. Each row becomes a separate test, and one body per fixture compares
 * the function's result with the row's expectation. The two frame decoders share a row type and
 * get their bytes through AsSpan, which carries the length and so keeps embedded zeros.
 */
#include "tags/Id3Text.h"

#include "tests/tags/Id3Bytes.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using id3bytes::AsSpan;

using platform::LegacyEncoding;

struct TextCase {
    // Ends the test's name, so it must be unique within its table and hold only letters, digits
    // and underscores.
    const char* name;
    // Built with an explicit length where it holds zero bytes, because a bare literal would end at
    // the first one; change the length along with the bytes.
    std::string content;
    std::wstring expected;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

std::string PrintName(const ::testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

class TextFrameTest : public ::testing::TestWithParam<TextCase> {};

// Legacy text is decoded with the encoding the tag's reader chose for it.
TEST_P(TextFrameTest, DecodesTheFirstString) {
    EXPECT_EQ(tags::DecodeTextFrame(AsSpan(GetParam().content), LegacyEncoding::Gb18030),
              GetParam().expected);
}

// Some literals are split after a hex escape, which would otherwise take in following hex digits:
// \x01A is one escape, not 0x01 and 'A'. In Utf16TerminatorOnlyOnTwoByteBoundary the units after
// the mark are 41 00, 00 42 and 00 00, so the adjacent zeros in the middle belong to U+0041 and
// U+4200, and only the last pair ends the text. Utf8InvalidBytesReplaced expects one U+FFFD for
// each of the bytes C3 FF ED A0 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFrameTest,
    ::testing::Values(
        TextCase{"LegacyAscii", std::string("\0Song", 5), L"Song"},
        TextCase{"LegacyGbk", std::string("\0\xD6\xD0\xCE\xC4", 5), L"\u4E2D\u6587"},
        TextCase{"LegacyEndsAtZero", std::string("\0ab\0cd", 6), L"ab"},
        TextCase{"Utf16LittleEndianBom",
                 std::string("\x01\xFF\xFE"
                             "A\0\xE9\0\0\0",
                             9),
                 L"A\u00E9"},
        TextCase{"Utf16BigEndianBom", std::string("\x01\xFE\xFF\0A\x4E\x2D", 7), L"A\u4E2D"},
        TextCase{"Utf16WithoutBomIsLittleEndian",
                 std::string("\x01"
                             "A\0B\0",
                             5),
                 L"AB"},
        TextCase{"Utf16TerminatorOnlyOnTwoByteBoundary",
                 std::string("\x01\xFF\xFE"
                             "A\0\0B\0\0",
                             9),
                 L"A\u4200"},
        TextCase{"Utf16SurrogatePair", std::string("\x01\xFF\xFE\x3D\xD8\x00\xDE", 7),
                 L"\U0001F600"},
        TextCase{"Utf16LoneSurrogate",
                 std::string("\x01\xFF\xFE\x3D\xD8"
                             "A\0",
                             7),
                 L"\uFFFDA"},
        TextCase{"Utf16OddTrailingByteDropped",
                 std::string("\x01\xFF\xFE"
                             "A\0B",
                             6),
                 L"A"},
        TextCase{"Utf16BigEndianNoBom", std::string("\x02\x4E\x2D\0a\0\0\0b", 9), L"\u4E2Da"},
        TextCase{"Utf8", std::string("\x03\xE4\xB8\xAD-\xC3\xA9", 7), L"\u4E2D-\u00E9"},
        TextCase{"Utf8InvalidBytesReplaced",
                 std::string("\x03"
                             "a\xC3\xFF\xED\xA0\x80z",
                             8),
                 L"a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz"},
        TextCase{"Utf8MultipleStringsGiveTheFirst", std::string("\x03one\0two", 8), L"one"},
        TextCase{"Utf8ByteOrderMarkDropped", std::string("\x03\xEF\xBB\xBFx", 5), L"x"},
        TextCase{"NoEncodingByteTakesAllAsLegacy", "Song", L"Song"},
        TextCase{"EncodingByteOnly", std::string("\x01", 1), L""}, TextCase{"Empty", "", L""}),
    PrintName);

class CommentFrameTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(CommentFrameTest, GivesTheTextAfterLanguageAndDescription) {
    EXPECT_EQ(tags::DecodeCommentFrame(AsSpan(GetParam().content), LegacyEncoding::Gb18030),
              GetParam().expected);
}

// Content runs as encoding byte, three language bytes, description, terminator, text. In the
// UTF-16 row the description is little-endian after FF FE but the text is big-endian after FE FF,
// so byte order must be found anew for each string. An unknown encoding byte gives empty text
// here, while a text frame such as "Song" falls back to the legacy encoding.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommentFrameTest,
    ::testing::Values(TextCase{"EmptyDescription", std::string("\0eng\0Nice", 9), L"Nice"},
                      TextCase{"WithDescription", std::string("\0engdesc\0Nice", 13), L"Nice"},
                      TextCase{"LanguageOnly", std::string("\0eng\0", 5), L""},
                      TextCase{"DescriptionNeverEnds", std::string("\0engdesc", 8), L""},
                      TextCase{"Utf16EachStringHasABom",
                               std::string("\x01"
                                           "eng\xFF\xFE"
                                           "d\0\0\0\xFE\xFF\0O\0K",
                                           16),
                               L"OK"},
                      TextCase{"Utf8",
                               std::string("\x03"
                                           "eng\0\xE4\xB8\xAD",
                                           8),
                               L"\u4E2D"},
                      TextCase{"TooShort", std::string("\0en", 3), L""},
                      TextCase{"UnknownEncoding",
                               std::string("\x09"
                                           "eng\0x",
                                           6),
                               L""}),
    PrintName);

struct TrimCase {
    std::wstring input;
    std::wstring expected;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << "input of " << c.input.size() << " characters";
}

class TrimTagSpaceTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTagSpaceTest, TrimsBothEnds) {
    EXPECT_EQ(tags::TrimTagSpace(GetParam().input), GetParam().expected);
}

// With no name generator, googletest numbers these rows from 0, so inserting one renames those
// after it. U+3000, U+2003 and U+2028 are trimmed, while the no-break space U+00A0 and the double
// space inside the second row stay.
INSTANTIATE_TEST_SUITE_P(Cases, TrimTagSpaceTest,
                         ::testing::Values(TrimCase{L" Song ", L"Song"},
                                           TrimCase{L"\t\r\n\v\fSong  Two\n", L"Song  Two"},
                                           TrimCase{L"\u3000\u6B4C\u3000", L"\u6B4C"},
                                           TrimCase{L"\u2003x\u2028", L"x"},
                                           TrimCase{L"\u00A0x\u00A0", L"\u00A0x\u00A0"},
                                           TrimCase{L"   ", L""}, TrimCase{L"", L""}));

} // namespace
