/*
 * Checks CId3v1Tag against files made of filler audio and a hand-built 128-byte block. The table
 * of cases runs through one shared test body, and separate tests cover paths that cannot be opened
 * and an object that is read twice. Result 2 means a tag was found, 1 that there is none, and 0
 * that the path could not be opened.
 */
#include "tags/CId3v1Tag.h"

#include "tests/support/TempDir.h"
#include "tests/tags/Id3Bytes.h"
#include "tests/tags/TagReadTest.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using namespace id3bytes;

const std::string kAudio(300, '\x55');

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// 中文 seven times and 中 once more in GBK, 31 bytes in all with the "a".
const std::string kGbkOverlong = "a" + Repeat("\xD6\xD0\xCE\xC4", 7) + "\xD6\xD0";
// The first 30 bytes of kGbkOverlong hold "a", seven groups of four bytes and the lone lead byte
// 0xD6, so 15 whole characters are expected and no replacement character.
const std::wstring kGbkFitting = [] {
    std::wstring text = L"a";
    for (int i = 0; i < 7; ++i) {
        text += L"\u4E2D\u6587";
    }
    return text;
}();
// 中 ten times in UTF-8, 31 bytes with the "a".
const std::string kUtf8Overlong = "a" + Repeat("\xE4\xB8\xAD", 10);
// The first 30 bytes hold "a" and nine three-byte characters; the two bytes left of the tenth must
// vanish.
const std::wstring kUtf8Fitting = L"a" + std::wstring(9, L'\u4E2D');

// Cases fill the members by position, and year stands before comment here, unlike in V2Case of the
// ID3v2 tests.
struct V1Case {
    const char* name;
    std::string file;
    int result;
    std::wstring title;
    std::wstring artist = {};
    std::wstring album = {};
    std::wstring year = {};
    std::wstring comment = {};
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const V1Case& c, std::ostream* os) {
    *os << c.name;
}

class CId3v1TagTest : public TagReadTest<CId3v1Tag, V1Case> {};

TEST_P(CId3v1TagTest, ReadsTheLast128Bytes) {
    ExpectTheCaseFromFileAndMemory();
}

// The marker must stand exactly 128 bytes before the end: one extra byte after the block, or a
// file of 103 bytes, gives 1. The comment with a track number is 4 + 24 + 2 = 30 bytes, and its
// text ends at the first zero. "a\xFF" is split from "b" because the hex escape would take the b
// as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CId3v1TagTest,
    ::testing::Values(
        V1Case{"AllFields", kAudio + V1Block("Song", "Artist", "Album", "2005", "Fine", 17), 2,
               L"Song", L"Artist", L"Album", L"2005", L"Fine"},
        V1Case{"ThirtyCharactersFillTheField", kAudio + V1Block("123456789012345678901234567890"),
               2, L"123456789012345678901234567890"},
        V1Case{"SpacesTrimmedOnBothEnds",
               kAudio + V1Block("  Song                        ", "\t A \t"), 2, L"Song", L"A"},
        V1Case{"OnlySpacesGiveEmptyText", kAudio + V1Block(std::string(30, ' ')), 2, L""},
        V1Case{"TrackNumberAfterCommentIsNotText",
               kAudio +
                   V1Block("", "", "", "",
                           std::string("Good") + std::string(24, '\0') + std::string("\0\x07", 2)),
               2, L"", L"", L"", L"", L"Good"},
        V1Case{"YearIsNotValidated", kAudio + V1Block("", "", "", "20x5"), 2, L"", L"", L"",
               L"20x5"},
        V1Case{"LegacyTwoByteCharacters", kAudio + V1Block("\xB8\xE8\xC7\xFA"), 2, L"\u6B4C\u66F2"},
        // A writer that cut at 30 bytes left half a character at the end.
        V1Case{"GbkCharacterCutAtTheFieldEnd", kAudio + V1Block(kGbkOverlong), 2, kGbkFitting},
        V1Case{"Utf8CharacterCutAtTheFieldEnd", kAudio + V1Block(kUtf8Overlong), 2, kUtf8Fitting},
        // 0x90 at the end of a field is no character in any candidate.
        V1Case{"InvalidLegacyBytesReplaced", kAudio + V1Block("a\x90"), 2, L"a\uFFFD"},
        V1Case{"ByteOnlyWindows1252Reads",
               kAudio + V1Block("a\xFF"
                                "b"),
               2, L"a\u00FFb"},
        V1Case{"ExactlyOneTagLong", V1Block("Only"), 2, L"Only"},
        V1Case{"LowerCaseMarker", kAudio + "tag" + V1Block("Song").substr(3), 1, L""},
        V1Case{"MarkerOneByteEarly", kAudio + V1Block("Song") + "x", 1, L""},
        V1Case{"ShorterThanATag", "TAG" + std::string(100, 'a'), 1, L""},
        V1Case{"EmptyFile", "", 1, L""}),
    CaseName<V1Case>);

TEST(CId3v1TagFileTest, MissingFileOrFolderCannotBeOpened) {
    TempDir dir;
    CId3v1Tag tag;
    EXPECT_EQ(tag.Read(dir / "missing.mp3"), 0);
    EXPECT_EQ(tag.Read(dir.Path()), 0);
}

TEST(CId3v1TagFileTest, ANewReadForgetsTheFieldsOfTheLastOne) {
    TempDir dir;
    CId3v1Tag tag;
    ASSERT_EQ(tag.Read(dir.WriteFile("a.mp3", kAudio + V1Block("First"))), 2);
    // The second file is filler alone, so a title kept from the first would show.
    EXPECT_EQ(tag.Read(dir.WriteFile("b.mp3", kAudio)), 1);
    EXPECT_EQ(tag.GetTitle(), L"");
}

} // namespace
