/*
 * Builds ID3v2 tags as byte strings, reads them with CId3v2Tag and compares the result code and
 * text fields with what is expected. The builders nest: text becomes frame content, optionally
 * compressed or unsynchronised, and frames are joined into a tag. The tables of cases share one
 * test body; later tests use files for repeated reads, a large tag and stored damaged samples.
 * Result 2 means a tag was read, 1 that none was accepted, and 0 that the path could not be
 * opened.
 */
#include "tags/CId3v2Tag.h"

#include "tags/FrameInflate.h"
#include "tests/support/TempDir.h"
#include "tests/tags/Id3Bytes.h"
#include "tests/tags/TagReadTest.h"

#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <zlib.h>

namespace {

using namespace id3bytes;
using tags::kMaxInflatedFrame;
using namespace std::string_literals;

const std::string kAudio(200, '\x55');

// Inserts a zero byte after every 0xFF, as a writer that unsynchronises does.
std::string Unsynchronise(const std::string& bytes) {
    std::string out;
    for (char ch : bytes) {
        out.push_back(ch);
        // Each 0xFF gets its zero whatever follows, so 01 FF FE FF 00 becomes 01 FF 00 FE FF 00
        // 00, and a reader has to drop two bytes to get the text back.
        if (ch == '\xFF') {
            out.push_back('\0');
        }
    }
    return out;
}

std::string Deflate(std::string_view bytes) {
    // compress takes size as the room in out and overwrites it with the length written. The buffer
    // therefore starts at the worst case and is cut afterwards, or zeros would trail the stream.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()));
    out.resize(size);
    return out;
}

// The content of a compressed ID3v2.3 frame: the size of the content
// decompressed, then the zlib data.
std::string Compressed23(std::string_view content, std::size_t declared) {
    // The declared size is a parameter of its own so that a case can state one that does not match
    // the content.
    return BigEndian(static_cast<std::uint32_t>(declared), 4) + Deflate(content);
}
std::string Compressed23(std::string_view content) {
    return Compressed23(content, content.size());
}

// Puts encoding byte 0 before the text, so Text("Song") is five bytes. The argument ends at its
// first zero; content with zeros inside needs a literal with the s suffix.
std::string Text(const char* text) {
    return "\0"s + text;
}

// Cases fill these members by position: comment comes before year, the other way round from V1Case
// in the ID3v1 tests. Members a case leaves out default to empty text.
struct V2Case {
    const char* name;
    std::string file;
    int result;
    std::wstring title;
    std::wstring artist = {};
    std::wstring album = {};
    std::wstring comment = {};
    std::wstring year = {};
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const V2Case& c, std::ostream* os) {
    *os << c.name;
}

// The tables below all run the one test body of this suite, so a new group of cases needs just
// another INSTANTIATE_TEST_SUITE_P with a prefix not yet used.
class CId3v2TagTest : public TagReadTest<CId3v2Tag, V2Case> {};

TEST_P(CId3v2TagTest, ReadsTheFiveFields) {
    ExpectTheCaseFromFileAndMemory();
}

// Has no comment frame, so that a case can place comments both before and after the other four
// fields.
const std::string kFiveFrames23NoComment =
    Frame23("TIT2", Text("Song")) + Frame23("TPE1", Text("Artist")) +
    Frame23("TALB", Text("Album")) + Frame23("TYER", Text("2005"));
// COMM content is the encoding byte, a three-letter language, a description ended by a zero, and
// then the text; here the description is empty.
const std::string kFiveFrames23 = Frame23("TIT2", Text("Song")) + Frame23("TPE1", Text("Artist")) +
                                  Frame23("TALB", Text("Album")) + Frame23("COMM", "\0eng\0Fine"s) +
                                  Frame23("TYER", Text("2005"));

// A full header of major version 2, 3 or 4 is enough for result 2, even without frames. The two
// frame size cases put 256 bytes before the artist. Version 2.3 stores that as 00 00 01 00, which
// a synchsafe reading would take as 128, stopping inside the filler; 2.4 stores 00 00 02 00, which
// a plain reading would take as 512, running past the artist. A frame without content does not
// count as the first of its id.
INSTANTIATE_TEST_SUITE_P(
    Layout, CId3v2TagTest,
    ::testing::Values(
        V2Case{"FiveFrames", Tag(3, kFiveFrames23 + std::string(50, '\0')) + kAudio, 2, L"Song",
               L"Artist", L"Album", L"Fine", L"2005"},
        V2Case{"SurroundingSpacesTrimmed", Tag(3, Frame23("TIT2", Text(" Song "))), 2, L"Song"},
        V2Case{"OnlyZeroByteGivesEmptyText", Tag(3, Frame23("TIT2", "\0"s)), 2, L""},
        V2Case{"FirstOfTwoFramesCounts",
               Tag(3, Frame23("TIT2", Text("One")) + Frame23("TIT2", Text("Two"))), 2, L"One"},
        V2Case{"EmptyFrameIsSkipped", Tag(3, Frame23("TIT2", "") + Frame23("TIT2", Text("Two"))), 2,
               L"Two"},
        V2Case{"NoWantedFrames", Tag(3, Frame23("TCON", Text("Rock"))), 2, L""},
        V2Case{"NoFrames", Tag(3, ""), 2, L""},
        V2Case{"PictureBeforeText",
               Tag(3, Frame23("APIC", "\0image/png\0\x03\0"s + std::string(5000, '\xAB')) +
                          Frame23("TIT2", Text("After"))),
               2, L"After"},
        V2Case{"FrameSizeIsPlain32BitIn23",
               Tag(3, Frame23("TXXX", std::string(256, 'x')) + Frame23("TPE1", Text("Art"))), 2,
               L"", L"Art"},
        V2Case{"FrameSizeIsSynchsafeIn24",
               Tag(4, Frame24("TXXX", std::string(256, 'x')) + Frame24("TPE1", Text("Art"))), 2,
               L"", L"Art"},
        V2Case{"Version22",
               Tag(2, Frame22("TT2", Text("Old")) + Frame22("TP1", Text("Band")) +
                          Frame22("TAL", Text("LP")) + Frame22("COM", "\0engd\0Note"s) +
                          Frame22("TYE", Text("1990"))),
               2, L"Old", L"Band", L"LP", L"Note", L"1990"},
        V2Case{"Version22IgnoresFourCharacterIds", Tag(2, Frame22("TIT", Text("x"))), 2, L""},
        V2Case{"UnknownMajorVersion", Header(5, 0, 20) + Frame23("TIT2", Text("Song")), 1, L""},
        V2Case{"MajorVersionOne", Header(1, 0, 20) + Frame23("TIT2", Text("Song")), 1, L""},
        V2Case{"NoId3AtStart", kAudio + Tag(3, Frame23("TIT2", Text("Song"))), 1, L""},
        V2Case{"LowerCaseMagic", "id3" + Tag(3, Frame23("TIT2", Text("Song"))).substr(3), 1, L""},
        V2Case{"HeaderCutShort", "ID3\x03"s, 1, L""}),
    CaseName<V2Case>);

// The first comment with an empty description wins, even if its text is empty or other comments
// came earlier; failing that, the first whose description does not begin with iTun; failing that,
// none. A year frame beats an earlier date even when empty. A date gives its first four digits, so
// 2011-05-03 becomes 2011 and 11-05 nothing. Literals are split between \x01 and "eng" because the
// e would otherwise count as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    TextAndFields, CId3v2TagTest,
    ::testing::Values(
        V2Case{"Utf16In23", Tag(3, Frame23("TIT2", "\x01\xFF\xFE\x4B\x6D\xD5\x8B"s)), 2,
               L"\u6D4B\u8BD5"},
        V2Case{"Utf8In24", Tag(4, Frame24("TPE1", "\x03\xE6\xB5\x8B"s)), 2, L"", L"\u6D4B"},
        V2Case{"LegacyGbkIn23", Tag(3, Frame23("TALB", "\0\xB2\xE2\xCA\xD4"s)), 2, L"", L"",
               L"\u6D4B\u8BD5"},
        V2Case{"CommentIsTheTextNotTheLanguage", Tag(3, Frame23("COMM", "\0eng\0"s)), 2, L"", L"",
               L"", L""},
        V2Case{"CommentWithoutDescriptionWins",
               Tag(3, Frame23("COMM", "\0engiTunNORM\0 000 111"s) +
                          Frame23("COMM", "\0engNote\0Named"s) + Frame23("COMM", "\0eng\0Later"s)),
               2, L"", L"", L"", L"Later"},
        V2Case{"FirstCommentWithoutDescriptionEvenIfEmpty",
               Tag(3, Frame23("COMM", "\0eng\0"s) + Frame23("COMM", "\0eng\0Second"s)), 2, L"", L"",
               L"", L""},
        V2Case{"NamedCommentWhenNoneIsPlain",
               Tag(3, Frame23("COMM", "\0engiTunSMPB\0 00000000"s) +
                          Frame23("COMM", "\0engSource\0Vinyl"s) +
                          Frame23("COMM", "\0engOther\0Not this"s)),
               2, L"", L"", L"", L"Vinyl"},
        V2Case{"OnlyMachineDataGivesNoComment",
               Tag(3, Frame23("COMM", "\0engiTunNORM\0 00000A1B 00000B2C"s) +
                          Frame23("COMM", "\0engiTunes_CDDB_1\0 ABCD"s)),
               2, L"", L"", L"", L""},
        V2Case{"Utf16DescriptionOfOnlyAByteOrderMarkIsEmpty",
               Tag(3, Frame23("COMM", "\0engiTunNORM\0 1"s) +
                          Frame23("COMM", "\x01"
                                          "eng\xFF\xFE\0\0\xFF\xFEO\0K\0"s)),
               2, L"", L"", L"", L"OK"},
        V2Case{"Utf16MachineDataDescription",
               Tag(3, Frame23("COMM", "\x01"
                                      "eng\xFF\xFE"
                                      "i\0T\0u\0n\0N\0\0\0\xFF\xFE"
                                      "1\0"s) +
                          Frame23("COMM", "\0engx\0Kept"s)),
               2, L"", L"", L"", L"Kept"},
        V2Case{"Version22CommentWithoutDescription",
               Tag(2, Frame22("COM", "\0engiTunNORM\0 1"s) + Frame22("COM", "\0eng\0Old"s)), 2, L"",
               L"", L"", L"Old"},
        V2Case{"PlainCommentAfterEveryOtherField",
               Tag(3, Frame23("COMM", "\0engNamed\0First"s) + kFiveFrames23NoComment +
                          Frame23("COMM", "\0eng\0Last"s)),
               2, L"Song", L"Artist", L"Album", L"Last", L"2005"},
        V2Case{"YearFromRecordingDate", Tag(4, Frame24("TDRC", Text("2011-05-03"))), 2, L"", L"",
               L"", L"", L"2011"},
        V2Case{"YearFrameWinsOverDate",
               Tag(3, Frame23("TDRC", Text("2011")) + Frame23("TYER", Text("1999"))), 2, L"", L"",
               L"", L"", L"1999"},
        V2Case{"EmptyYearFrameStillWins",
               Tag(3, Frame23("TDRC", Text("2011")) + Frame23("TYER", "\0"s)), 2, L"", L"", L"",
               L"", L""},
        V2Case{"DateWithoutFourDigits", Tag(4, Frame24("TDRC", Text("11-05"))), 2, L"", L"", L"",
               L"", L""}),
    CaseName<V2Case>);

// The extended header's size leaves out its own four bytes in version 2.3, where 6 means ten bytes
// to skip, and includes them in 2.4, where 6 means six. Unsynchronisation in 2.3 covers the frame
// headers too: the title frame states 5 bytes though 7 are stored, so the zeros have to go before
// frames are walked. In 2.4 the frame states the 7 stored bytes and is restored by itself, whether
// its own flag or the tag's asks for it.
INSTANTIATE_TEST_SUITE_P(
    Flags, CId3v2TagTest,
    ::testing::Values(
        V2Case{"ExtendedHeader23",
               Tag(3, BigEndian(6, 4) + std::string(6, '\0') + Frame23("TIT2", Text("Ext")), 0x40),
               2, L"Ext"},
        V2Case{"ExtendedHeader24",
               Tag(4, Synchsafe(6) + "\x01\x00"s + Frame24("TIT2", Text("Ext")), 0x40), 2, L"Ext"},
        V2Case{"ExtendedHeaderPastTag",
               Tag(3, BigEndian(500, 4) + Frame23("TIT2", Text("X")), 0x40), 2, L""},
        V2Case{"WholeTagUnsynchronisedIn23",
               Tag(3,
                   Unsynchronise(Frame23("TIT2", "\x01\xFF\xFE\xFF\x00"s) +
                                 Frame23("TPE1", Text("Art"))),
                   0x80),
               2, L"\u00FF", L"Art"},
        V2Case{"FrameUnsynchronisedIn24",
               Tag(4, Frame24("TIT2", Unsynchronise("\x01\xFF\xFE\xFF\x00"s), 0x0002)), 2,
               L"\u00FF"},
        V2Case{"TagFlagUnsynchronisesFramesIn24",
               Tag(4, Frame24("TIT2", Unsynchronise("\x01\xFF\xFE\xFF\x00"s)), 0x80), 2, L"\u00FF"},
        V2Case{"DamagedCompressedFrameIsAbsent",
               Tag(3, Frame23("TIT2", "\0\0\0\x10xyz"s, 0x0080) + Frame23("TIT2", Text("Plain"))),
               2, L"Plain"}),
    CaseName<V2Case>);

// Text adds an encoding byte, so the content made from this is exactly kMaxInflatedFrame bytes,
// the largest still accepted; kBeyondCap gives one byte more.
const std::string kLongText(kMaxInflatedFrame - 1, 'x');
const std::string kBeyondCap(kMaxInflatedFrame, 'x');

// In version 2.3, 0x0080 marks compression and 0x0020 a group; the size comes first, then the
// group byte, then the zlib data. In 2.4 the flags are 0x0008 and 0x0040, with 0x0001 for a data
// length, and the group byte comes before the length. Unsynchronisation (0x0002) was applied last,
// so it is undone before inflating. The declared size is an upper limit: 100 for 6 bytes is
// accepted, while 4 for 9 bytes loses the frame.
INSTANTIATE_TEST_SUITE_P(
    Compressed, CId3v2TagTest,
    ::testing::Values(
        V2Case{"Compressed23", Tag(3, Frame23("TIT2", Compressed23(Text("Packed")), 0x0080)), 2,
               L"Packed"},
        V2Case{"CompressedAndGrouped23",
               Tag(3, Frame23("TIT2", BigEndian(7, 4) + "\x05" + Deflate(Text("Packed")), 0x00A0)),
               2, L"Packed"},
        V2Case{"CompressedComment23",
               Tag(3, Frame23("COMM", Compressed23("\0eng\0Packed note"s), 0x0080)), 2, L"", L"",
               L"", L"Packed note"},
        V2Case{"CompressedWithDataLength24",
               Tag(4, Frame24("TPE1", Synchsafe(6) + Deflate(Text("Band")), 0x0009)), 2, L"",
               L"Band"},
        V2Case{"CompressedGroupedWithDataLength24",
               Tag(4, Frame24("TPE1", "\x03" + Synchsafe(6) + Deflate(Text("Band")), 0x0049)), 2,
               L"", L"Band"},
        V2Case{
            "CompressedThenUnsynchronised24",
            Tag(4, Frame24("TIT2", Synchsafe(5) + Unsynchronise(Deflate("\x01\xFF\xFE\xFF\x00"s)),
                           0x000B)),
            2, L"\u00FF"},
        V2Case{
            "CompressedWithoutDataLength24",
            Tag(4, Frame24("TIT2", Deflate(Text("Lost")), 0x0008) + Frame24("TPE1", Text("Kept"))),
            2, L"", L"Kept"},
        V2Case{"DeclaredSizeTooSmall",
               Tag(3, Frame23("TIT2", Compressed23(Text("Too long"), 4), 0x0080)), 2, L""},
        V2Case{"DeclaredSizeLargerThanTheText",
               Tag(3, Frame23("TIT2", Compressed23(Text("Short"), 100), 0x0080)), 2, L"Short"},
        V2Case{"StreamCutShort",
               Tag(3, Frame23("TIT2", Compressed23(Text("Cut short")).substr(0, 12), 0x0080)), 2,
               L""},
        V2Case{"LargestAllowedSize",
               Tag(3, Frame23("TIT2", Compressed23(Text(kLongText.c_str())), 0x0080)), 2,
               std::wstring(kLongText.begin(), kLongText.end())},
        // A few kilobytes that claim to unpack to more than the cap are
        // refused before anything is unpacked.
        V2Case{"SizeBeyondTheCap",
               Tag(3, Frame23("TIT2", Compressed23(Text(kBeyondCap.c_str())), 0x0080) +
                          Frame23("TPE1", Text("After"))),
               2, L"", L"After"}),
    CaseName<V2Case>);

// The group byte has to be dropped, or 0x07 would be taken as the text's encoding. In 2.4 the data
// length follows it; 4 is the encoding byte and three letters. An encrypted frame (0x0004) is
// passed over whole, and the frame after it is still read.
INSTANTIATE_TEST_SUITE_P(
    GroupsAndEncryption, CId3v2TagTest,
    ::testing::Values(
        V2Case{"EncryptedFrameIsAbsent",
               Tag(4, Frame24("TIT2", "\x80xyz"s, 0x0004) + Frame24("TPE1", Text("A"))), 2, L"",
               L"A"},
        V2Case{"GroupedFrame23", Tag(3, Frame23("TIT2", "\x07" + Text("Grp"), 0x0020)), 2, L"Grp"},
        V2Case{"GroupedWithDataLength24",
               Tag(4, Frame24("TIT2", "\x07" + Synchsafe(4) + Text("Grp"), 0x0041)), 2, L"Grp"}),
    CaseName<V2Case>);

// A frame counts if it fits whole into both the tag and the file. In TagSizeIsSynchsafe the title
// takes 13 bytes and the filler frame 10 + 214, so the artist frame starts at 237 and its 22 bytes
// end at 259, past the tag's 257. Taken as a plain number, the size bytes 00 00 02 01 would give
// 513 and let the artist in. A frame size of 0xFFFFFFFF would wrap if added to a 32-bit position.
INSTANTIATE_TEST_SUITE_P(
    Bounds, CId3v2TagTest,
    ::testing::Values(
        V2Case{"TagSizeIsSynchsafe",
               Header(3, 0, 257) + Frame23("TIT2", Text("In")) +
                   Frame23("TXXX", std::string(257 - 10 - 3 - 10 - 20, 'x')) +
                   Frame23("TPE1", Text("Outside tag")) + kAudio,
               2, L"In"},
        V2Case{"FrameRunningPastTheTagEndsTheLoop",
               Tag(3, Frame23("TIT2", Text("Kept")) + "TPE1" + BigEndian(1000, 4) + "\0\0"s +
                          Text("Lost")),
               2, L"Kept"},
        V2Case{"LargestFrameSize",
               Tag(3, Frame23("TIT2", Text("Kept")) + "TPE1\xFF\xFF\xFF\xFF\0\0"s + Text("A")), 2,
               L"Kept"},
        V2Case{"TagSizeBeyondTheFile", Header(3, 0, 0x0FFFFFFF) + Frame23("TIT2", Text("Short")), 2,
               L"Short"},
        V2Case{"FileEndsInsideAFrame",
               Header(3, 0, 1000) + Frame23("TIT2", Text("Whole")) + "TPE1\0\0\0\x50\0\0abc"s, 2,
               L"Whole"},
        V2Case{"FileEndsInsideAFrameHeader",
               Header(3, 0, 1000) + Frame23("TIT2", Text("Whole")) + "TPE"s, 2, L"Whole"},
        V2Case{"PaddingEndsTheFrames",
               Tag(3, Frame23("TIT2", Text("Kept")) + std::string(10, '\0') +
                          Frame23("TPE1", Text("After padding"))),
               2, L"Kept"},
        // Long and short frames mixed: a reader that keeps short content apart
        // from long content must give each frame its own bytes.
        V2Case{"LongAndShortFramesKeepTheirOwnText",
               Tag(3, Frame23("TIT2", Text(std::string(700, 't').c_str())) +
                          Frame23("TPE1", Text("Art")) +
                          Frame23("TALB", Text(std::string(400, 'a').c_str())) +
                          Frame23("COMM", "\0eng\0"s + std::string(200, 'c')) +
                          Frame23("TYER", Text("1999"))),
               2, std::wstring(700, L't'), L"Art", std::wstring(400, L'a'), std::wstring(200, L'c'),
               L"1999"}),
    CaseName<V2Case>);

// Some writers (older iTunes among them) put plain 32-bit frame sizes into
// ID3v2.4 tags. Read as synchsafe, such a size of 128 or more ends inside the
// frame; the plain reading is taken only when it leads to the next frame.
INSTANTIATE_TEST_SUITE_P(
    Version24Sizes, CId3v2TagTest,
    ::testing::Values(
        V2Case{"PlainSizesAfterAPicture",
               Tag(4, Frame23("APIC", "\0image/jpeg\0\x03\0"s + std::string(300, '\xAB')) +
                          Frame23("TIT2", Text("After")) + Frame23("TPE1", Text("Art")) +
                          std::string(100, '\0')) +
                   kAudio,
               2, L"After", L"Art"},
        V2Case{"PlainSizeWithTheHighBitOfAByteSet",
               Tag(4, Frame23("TXXX", std::string(200, 'x')) + Frame23("TIT2", Text("After"))), 2,
               L"After"},
        V2Case{"PlainSizeOfTheLastFrame",
               Tag(4, Frame23("TIT2", Text("First")) +
                          Frame23("TPE1", Text(std::string(150, 'a').c_str()))),
               2, L"First", std::wstring(150, L'a')},
        V2Case{
            "SynchsafeSizeBeforePaddingStays",
            Tag(4, Frame24("TIT2", Text(std::string(200, 't').c_str())) + std::string(300, '\0')),
            2, std::wstring(200, L't')},
        V2Case{"SynchsafeSizeBeforeTheNextFrameStays",
               Tag(4, Frame24("TXXX", std::string(300, 'x') + "TIT2") +
                          Frame24("TIT2", Text("Right"))),
               2, L"Right"}),
    CaseName<V2Case>);

TEST(CId3v2TagFrameTextTest, GivesTheFirstKeptFrameOfAnIdCaseSensitively) {
    const std::string file =
        Tag(4, Frame24("TDRC", Text("2011-05-03")) + Frame24("TIT2", Text("T")));
    CId3v2Tag tag;
    ASSERT_EQ(tag.ReadBuffer(AsSpan(file)), 2);
    // The text is the full date as stored; it is the year field that shortens it to four digits.
    EXPECT_EQ(tag.GetFrameText(L"TDRC"), L"2011-05-03");
    EXPECT_EQ(tag.GetFrameText(L"TIT2"), L"T");
    // The id must match in full and in case; a prefix or an empty id finds nothing.
    EXPECT_EQ(tag.GetFrameText(L"tit2"), L"");
    EXPECT_EQ(tag.GetFrameText(L"TIT"), L"");
    EXPECT_EQ(tag.GetFrameText(L""), L"");
    EXPECT_EQ(tag.GetFrameText(L"TYER"), L"");
}

TEST(CId3v2TagFileTest, MissingFileOrFolderCannotBeOpened) {
    TempDir dir;
    CId3v2Tag tag;
    EXPECT_EQ(tag.Read(dir / "missing.mp3"), 0);
    EXPECT_EQ(tag.Read(dir.Path()), 0);
}

TEST(CId3v2TagFileTest, ANewReadForgetsTheFramesOfTheLastOne) {
    TempDir dir;
    CId3v2Tag tag;
    ASSERT_EQ(tag.Read(dir.WriteFile("a.mp3", Tag(3, Frame23("TIT2", Text("First"))))), 2);
    EXPECT_EQ(tag.Read(dir.WriteFile("b.mp3", kAudio)), 1);
    EXPECT_EQ(tag.GetTitle(), L"");
}

// Frames far beyond the first read window are found through a second read.
TEST(CId3v2TagFileTest, FindsFramesAfterALargePicture) {
    TempDir dir;
    const std::string picture = "\0image/jpeg\0\x03\0"s + std::string(3 * 1024 * 1024, '\xD8');
    // The second title lies behind the picture: the one found before it has to stay when the later
    // part is read.
    const std::string file =
        Tag(3, Frame23("TIT2", Text("Before")) + Frame23("APIC", picture) +
                   Frame23("TPE1", Text("After")) + Frame23("TIT2", Text("No")));
    CId3v2Tag tag;
    ASSERT_EQ(tag.Read(dir.WriteFile("big.mp3", file + kAudio)), 2);
    EXPECT_EQ(tag.GetTitle(), L"Before");
    EXPECT_EQ(tag.GetArtist(), L"After");
}

struct FixtureCase {
    const char* file;
    int result;
    std::wstring title;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.file;
}

class BrokenFileTest : public ::testing::TestWithParam<FixtureCase> {};

// Damaged files as found in collections: each is named after its defect.
TEST_P(BrokenFileTest, ReadsWhatIsThereAndNothingElse) {
    CId3v2Tag tag;
    // TAGS_TEST_DATA names the folder of the samples and has to be defined when this is compiled.
    EXPECT_EQ(tag.Read(std::filesystem::path(TAGS_TEST_DATA) / GetParam().file), GetParam().result);
    EXPECT_EQ(tag.GetTitle(), GetParam().title);
}

// A complete header is enough for result 2; damage behind it costs frames, not the tag. Five bytes
// are less than the ten of a header, hence the 1. An empty title beside a 2 means that no title
// frame could be used.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, BrokenFileTest,
    ::testing::Values(FixtureCase{"v2_tag_size_beyond_file.mp3", 2, L"Cut"},
                      FixtureCase{"v2_frame_size_past_tag.mp3", 2, L"Kept"},
                      FixtureCase{"v2_frame_size_all_bits_set.mp3", 2, L"Kept"},
                      FixtureCase{"v2_truncated_in_frame_header.mp3", 2, L"Kept"},
                      FixtureCase{"v2_header_only_five_bytes.mp3", 1, L""},
                      FixtureCase{"v2_extended_header_size_huge.mp3", 2, L""},
                      FixtureCase{"v2_compressed_title_frame.mp3", 2, L""}));

} // namespace
