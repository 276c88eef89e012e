#include "platform/LegacyCodePage.h"
#include "platform/TextCodec.h"
#include "tags/CId3v1Tag.h"
#include "tags/CId3v2Tag.h"
#include "tags/Id3Text.h"
#include "tests/support/TempDir.h"

#include <commentsframe.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <optional>
#include <ostream>
#include <string>
#include <textidentificationframe.h>

// Files tagged by independent writers (mutagen, id3lib's id3v2, ffmpeg and
// eyeD3) are read by our readers and by TagLib, and compared field by field.
namespace {

namespace fs = std::filesystem;

// Our readers detect each tag's legacy encoding, as users get them.
const bool kDetecting = unsetenv("TUNEBRISK_CODEPAGE") == 0;

std::string Quote(const std::string& arg) {
    std::string out = "'";
    for (char ch : arg) {
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return out + "'";
}

bool RunShell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool HasTool(const std::string& tool) {
    return RunShell("command -v " + Quote(tool));
}

// The Python that runs mid3v2 is the one that has mutagen.
std::string MutagenPython() {
    std::ifstream script("/usr/bin/mid3v2");
    std::string line;
    std::getline(script, line);
    return line.rfind("#!", 0) == 0 ? line.substr(2) : "python3";
}

// The differences between TagLib and our readers that are meant, in one
// place. Everything else must agree exactly.
//  1. Text stored with encoding 0 (all ID3v1 text, and ID3v2 text frames whose
//     encoding byte is 0) is legacy text to us, decoded with the encoding our
//     reader detects for the whole tag, and Latin-1 to TagLib. TagLib's
//     Latin-1 characters are turned back into their bytes and decoded with
//     the encoding our reader chose before comparing.
//  2. We trim white space at both ends; TagLib's ID3v2 text keeps it.
//  3. TagLib gives the year as a number, 0 when there is none; we give text,
//     the leading four digits of the recording date when there is no year
//     frame.
//  4. TagLib's wide text holds characters beyond U+FFFF as two UTF-16 units
//     even where wchar_t is 32 bits; its UTF-8 text is compared instead.
//  5. Where no comment frame lacks a description, we take the first one whose
//     description does not begin with "iTun". The fixtures hold one comment
//     frame each.
std::wstring AsOurs(const TagLib::String& text, std::optional<platform::LegacyEncoding> legacy) {
    const std::wstring wide = legacy ? platform::DecodeLegacyText(text.to8Bit(false), *legacy)
                                     : platform::Utf8ToWide(text.to8Bit(true));
    return tags::TrimTagSpace(wide);
}

// The encoding of a field as our reader decodes it: the tag's legacy
// encoding when TagLib says the frame holds Latin-1, else none.
std::optional<platform::LegacyEncoding> LegacyOf(bool isLegacy, const auto& ours) {
    return isLegacy ? ours.LegacyEncoding() : std::nullopt;
}

std::wstring YearAsOurs(unsigned year) {
    return year == 0 ? L"" : std::to_wstring(year);
}

bool FrameIsLegacy(TagLib::ID3v2::Tag& tag, const char* id) {
    const TagLib::ID3v2::FrameList& frames = tag.frameListMap()[id];
    if (frames.isEmpty()) {
        return false;
    }
    if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames.front())) {
        return text->textEncoding() == TagLib::String::Latin1;
    }
    if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frames.front())) {
        return comment->textEncoding() == TagLib::String::Latin1;
    }
    return false;
}

struct CrossCase {
    const char* name;
    const char* tool;
    // Tags the file named by the placeholder {} (already quoted).
    std::string command;
    std::wstring title; // what the writer was asked to store
    // The other texts the writer was given, so that a wrong guess of their
    // encoding by our readers cannot pass unseen.
    std::wstring artist;
    std::wstring album;
    std::wstring comment;
    bool hasV2;
    bool hasV1;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const CrossCase& c, std::ostream* os) {
    *os << c.name;
}

std::string PrintName(const ::testing::TestParamInfo<CrossCase>& info) {
    return info.param.name;
}

class CrossCheckTest : public ::testing::TestWithParam<CrossCase> {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        s_silent = s_dir->Path() / "silent.mp3";
        if (HasTool("ffmpeg")) {
            RunShell("ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=44100:cl=mono -t 0.2 "
                     "-q:a 9 -id3v2_version 0 " +
                     Quote(s_silent.string()));
        }
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::unique_ptr<TempDir> s_dir;
    static fs::path s_silent;
};

std::unique_ptr<TempDir> CrossCheckTest::s_dir;
fs::path CrossCheckTest::s_silent;

// The texts are those the writer was given, not TagLib's bytes decoded our
// way, which would agree with our readers however wrongly both guessed.
template <class Reader> void CompareWithGiven(const Reader& ours, const CrossCase& c) {
    EXPECT_EQ(ours.GetTitle(), c.title);
    EXPECT_EQ(ours.GetArtist(), c.artist);
    EXPECT_EQ(ours.GetAlbum(), c.album);
    EXPECT_EQ(ours.GetComment(), c.comment);
}

void CompareV2(const fs::path& file, TagLib::ID3v2::Tag& theirs) {
    CId3v2Tag ours;
    ASSERT_EQ(ours.Read(file), 2);
    EXPECT_EQ(ours.GetTitle(),
              AsOurs(theirs.title(), LegacyOf(FrameIsLegacy(theirs, "TIT2"), ours)));
    EXPECT_EQ(ours.GetYear(), YearAsOurs(theirs.year()));
}

void CompareV1(const fs::path& file, TagLib::ID3v1::Tag& theirs) {
    CId3v1Tag ours;
    ASSERT_EQ(ours.Read(file), 2);
    EXPECT_EQ(ours.GetTitle(), AsOurs(theirs.title(), ours.LegacyEncoding()));
    EXPECT_EQ(ours.GetYear(), YearAsOurs(theirs.year()));
}

TEST_P(CrossCheckTest, OurReadersAgreeWithTagLib) {
    const CrossCase& c = GetParam();
    ASSERT_TRUE(kDetecting);
    if (!HasTool("ffmpeg") || !fs::exists(s_silent)) {
        GTEST_SKIP() << "ffmpeg is needed to make the audio to tag";
    }
    if (!HasTool(c.tool)) {
        GTEST_SKIP() << c.tool << " is not installed (scripts/install-deps.sh installs it)";
    }
    const fs::path file = s_dir->Path() / (std::string(c.name) + ".mp3");
    fs::copy_file(s_silent, file, fs::copy_options::overwrite_existing);
    std::string command = c.command;
    command.replace(command.find("{}"), 2, Quote(file.string()));
    ASSERT_TRUE(RunShell(command)) << command;

    TagLib::MPEG::File theirs(file.c_str(), false);
    ASSERT_TRUE(theirs.isValid());
    ASSERT_EQ(theirs.hasID3v2Tag(), c.hasV2);
    ASSERT_EQ(theirs.hasID3v1Tag(), c.hasV1);
    CId3v2Tag v2;
    EXPECT_EQ(v2.Read(file), c.hasV2 ? 2 : 1);
    if (c.hasV2) {
        CompareV2(file, *theirs.ID3v2Tag());
        CompareWithGiven(v2, c);
    }
    CId3v1Tag v1;
    EXPECT_EQ(v1.Read(file), c.hasV1 ? 2 : 1);
    if (c.hasV1) {
        CompareV1(file, *theirs.ID3v1Tag());
        // Beside an ID3v2 tag, the writers fit the texts to ID3v1 their own
        // way; alone, it holds what they were given.
        if (!c.hasV2) {
            CompareWithGiven(v1, c);
        }
    }
}

std::string Mutagen(const std::string& frames, int version) {
    const std::string script =
        "import sys\n"
        "from mutagen.id3 import ID3, TIT2, TPE1, TALB, COMM, TYER, TDRC, APIC\n"
        "t = ID3()\n" +
        frames + "t.save(sys.argv[1], v1=0, v2_version=" + std::to_string(version) + ")\n";
    return Quote(MutagenPython()) + " -c " + Quote(script) + " {}";
}

const std::string kGbkTitle = "\xB2\xE2\xCA\xD4"; // 测试 in GBK

INSTANTIATE_TEST_SUITE_P(
    Writers, CrossCheckTest,
    ::testing::Values(
        CrossCase{"Mid3v2Version24Utf8", "mid3v2",
                  "mid3v2 -t '\xE6\xB5\x8B\xE8\xAF\x95 Title' -a 'K\xC3\xBCnstler' -A Album "
                  "-c 'A comment' -y 2011-03-04 {}",
                  L"\u6D4B\u8BD5 Title", L"K\u00FCnstler", L"Album", L"A comment", true, false},
        CrossCase{"MutagenVersion23Utf16WithPicture", "mid3v2",
                  Mutagen("t.add(APIC(encoding=1, mime='image/png', type=3, desc='', "
                          "data=b'\\x89PNG' * 30000))\n"
                          "t.add(TIT2(encoding=1, text='\\u6b4c \\U0001F600'))\n"
                          "t.add(TPE1(encoding=1, text='Artist'))\n"
                          "t.add(TALB(encoding=1, text='Album \\u00e9'))\n"
                          "t.add(COMM(encoding=1, lang='eng', desc='', text='Fine'))\n"
                          "t.add(TYER(encoding=1, text='1999'))\n",
                          3),
                  L"\u6B4C \U0001F600", L"Artist", L"Album \u00E9", L"Fine", true, false},
        CrossCase{"MutagenVersion23Latin1", "mid3v2",
                  Mutagen("t.add(TIT2(encoding=0, text='Caf\\u00e9'))\n"
                          "t.add(TPE1(encoding=0, text='Band'))\n"
                          "t.add(COMM(encoding=0, lang='eng', desc='', text='x'))\n",
                          3),
                  L"Caf\u00E9", L"Band", L"", L"x", true, false},
        CrossCase{"MutagenVersion24Utf16BigEndian", "mid3v2",
                  Mutagen("t.add(TIT2(encoding=2, text='Big \\u4e2d'))\n"
                          "t.add(TDRC(encoding=2, text='2020-01-02'))\n",
                          4),
                  L"Big \u4E2D", L"", L"", L"", true, false},
        CrossCase{"Id3v2ToolLegacyBytesBothTags", "id3v2",
                  "id3v2 -t " + kGbkTitle + " -a Art -A Alb -c Cmt -y 1999 {}", L"\u6D4B\u8BD5",
                  L"Art", L"Alb", L"Cmt", true, true},
        CrossCase{"Id3v2ToolVersion1Only", "id3v2",
                  "id3v2 -1 -t " + kGbkTitle + " -a 'Some Artist' -A Alb -y 2001 {}",
                  L"\u6D4B\u8BD5", L"Some Artist", L"Alb", L"", false, true},
        CrossCase{"FfmpegVersion24", "ffmpeg",
                  "f={}; ffmpeg -nostdin -loglevel error -i \"$f\" -c copy -metadata "
                  "title='\xE6\xA0\x87\xE9\xA2\x98' -metadata artist=Art -metadata album=Alb "
                  "-metadata date=2003 -f mp3 -y \"$f.new\" && mv \"$f.new\" \"$f\"",
                  L"\u6807\u9898", L"Art", L"Alb", L"", true, false},
        CrossCase{"FfmpegVersion23WithVersion1", "ffmpeg",
                  "f={}; ffmpeg -nostdin -loglevel error -i \"$f\" -c copy -metadata "
                  "title='Plain Title' -metadata artist='\xE6\xA0\x87' -metadata date=2004 "
                  "-id3v2_version 3 -write_id3v1 1 -f mp3 -y \"$f.new\" && mv \"$f.new\" \"$f\"",
                  L"Plain Title", L"\u6807", L"", L"", true, true},
        CrossCase{"Eyed3Version24Utf8", "eyeD3",
                  "eyeD3 -Q --to-v2.4 -t '\xE6\xA0\x87\xE9\xA2\x98 Title' -a 'K\xC3\xBCnstler' "
                  "-A '\xE4\xB8\x93\xE8\xBE\x91' -c 'A comment' --recording-date 2011-03-04 {}",
                  L"\u6807\u9898 Title", L"K\u00FCnstler", L"\u4E13\u8F91", L"A comment", true,
                  false},
        CrossCase{"Eyed3Version23Utf16", "eyeD3",
                  "eyeD3 -Q --to-v2.3 -t '\xE6\xA0\x87\xE9\xA2\x98' -a 'Artist' -A 'Album' "
                  "-c 'Fine' --recording-date 1999 {}",
                  L"\u6807\u9898", L"Artist", L"Album", L"Fine", true, false},
        CrossCase{"Eyed3Version23Latin1", "eyeD3",
                  "eyeD3 -Q --to-v2.3 --encoding latin1 -t 'Caf\xC3\xA9' -a 'Beyonc\xC3\xA9' "
                  "-A 'Alb' -c 'cmt' --recording-date 2002 {}",
                  L"Caf\u00E9", L"Beyonc\u00E9", L"Alb", L"cmt", true, false},
        CrossCase{"Eyed3Version11", "eyeD3",
                  "eyeD3 -Q --to-v1.1 -t 'Title One' -a 'Art' -A 'Alb' -c 'Note' -Y 2003 -n 5 {}",
                  L"Title One", L"Art", L"Alb", L"Note", false, true}),
    PrintName);

} // namespace
