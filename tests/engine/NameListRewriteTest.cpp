#include "engine/NameListRewrite.h"

#include "platform/PathText.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

fs::path Root() {
    return fs::current_path().root_path();
}

// Two songs of one album moved from in/Album to out/Band/Album and renamed;
// a third song of another folder moved too.
class NameListRewriteTest : public ::testing::Test {
protected:
    NameListRewriteTest() {
        Move(m_old / "01.mp3", m_new / "Band - One.mp3");
        Move(m_old / "02.mp3", m_new / "Band - Two.mp3");
        Move(Root() / "in" / "Other" / "x.mp3", Root() / "out" / "Solo" / "Solo - X.mp3");
    }

    void Move(const fs::path& from, const fs::path& to) {
        m_moves.emplace(from.lexically_normal().native(), to.native());
    }

    namelist::Context Context() const { return {m_moves, m_old, m_new}; }

    fs::path m_old = Root() / "in" / "Album";
    fs::path m_new = Root() / "out" / "Band" / "Album";
    namelist::SongMoves m_moves;
};

struct CueCase {
    const char* name;
    std::string before;
    std::string after; // empty: nothing changes
};

class CueSheetRewrite : public NameListRewriteTest,
                        public ::testing::WithParamInterface<CueCase> {};

// Only the names of moved songs change; line ends, the rest of each line,
// the byte-order mark and text in the legacy encoding stay byte for byte.
TEST_P(CueSheetRewrite, OnlyTheNamesChange) {
    const namelist::Result result = namelist::RewriteCueSheet(GetParam().before, Context());
    EXPECT_EQ(result.unwritable, 0);
    if (GetParam().after.empty()) {
        EXPECT_FALSE(result.bytes);
    } else {
        ASSERT_TRUE(result.bytes);
        EXPECT_EQ(*result.bytes, GetParam().after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, CueSheetRewrite,
    ::testing::Values(
        CueCase{
            "CrLf", "FILE \"01.mp3\" MP3\r\n  TRACK 01 AUDIO\r\nFILE \"02.mp3\" MP3\r\n",
            "FILE \"Band - One.mp3\" MP3\r\n  TRACK 01 AUDIO\r\nFILE \"Band - Two.mp3\" MP3\r\n"},
        CueCase{"IndentedLowerCaseNoFinalLineEnd", "\tfile \"01.mp3\" WAVE",
                "\tfile \"Band - One.mp3\" WAVE"},
        CueCase{"UnquotedGetsQuotes", "FILE 01.mp3 MP3\n", "FILE \"Band - One.mp3\" MP3\n"},
        CueCase{"SongNotMovedStays", "FILE \"03.mp3\" MP3\nFILE \"01.flac\" WAVE\n", ""},
        CueCase{"TitleLineNamedLikeASongStays", "TITLE \"01.mp3\"\nFILE \"02.mp3\" MP3\n",
                "TITLE \"01.mp3\"\nFILE \"Band - Two.mp3\" MP3\n"},
        CueCase{"Utf8Mark", "\xEF\xBB\xBFTITLE \"\xE6\x98\xA5\"\nFILE \"01.mp3\" MP3\n",
                "\xEF\xBB\xBFTITLE \"\xE6\x98\xA5\"\nFILE \"Band - One.mp3\" MP3\n"},
        // GBK: "REM 评论" and a title of Han characters around the names.
        CueCase{"Gbk",
                "REM \xC6\xC0\xC2\xDB\r\nTITLE \"\xB4\xBA\xCC\xEC\"\r\nFILE \"01.mp3\" MP3\r\n",
                "REM \xC6\xC0\xC2\xDB\r\nTITLE \"\xB4\xBA\xCC\xEC\"\r\nFILE \"Band - One.mp3\" "
                "MP3\r\n"},
        CueCase{"RelativePathIntoTheFolder", "FILE \"../Album/02.mp3\" MP3\n",
                "FILE \"Band - Two.mp3\" MP3\n"},
        CueCase{"Utf16IsLeftAlone",
                std::string("\xFF\xFE"
                            "F\0I\0",
                            6),
                ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A new name in Han characters is written in the sheet's own encoding: GBK
// bytes in a GBK sheet, Shift_JIS bytes in a Shift_JIS one. A name the
// encoding cannot hold stays as it was, and the caller hears of it.
TEST_F(NameListRewriteTest, NewNamesAreWrittenInTheSheetsEncoding) {
    m_moves.clear();
    // 春天.mp3 -> 歌手 - 春天.mp3 (GBK), and a Japanese one.
    Move(m_old / "01.mp3", m_new / platform::WideToPath(L"\u6625\u5929.mp3"));
    const std::string gbk = "TITLE \"\xB4\xBA\xCC\xEC\xB5\xC4\xB8\xE8\"\r\nFILE \"01.mp3\" MP3\r\n";
    const namelist::Result gbkResult = namelist::RewriteCueSheet(gbk, Context());
    ASSERT_TRUE(gbkResult.bytes);
    EXPECT_EQ(
        *gbkResult.bytes,
        "TITLE \"\xB4\xBA\xCC\xEC\xB5\xC4\xB8\xE8\"\r\nFILE \"\xB4\xBA\xCC\xEC.mp3\" MP3\r\n");

    m_moves.clear();
    Move(m_old / "01.mp3", m_new / platform::WideToPath(L"\u3055\u304f\u3089.mp3"));
    // "さくらの歌" in Shift_JIS.
    const std::string sjis =
        "TITLE \"\x82\xB3\x82\xAD\x82\xE7\x82\xCC\x89\xCC\"\nFILE \"01.mp3\" MP3\n";
    const namelist::Result sjisResult = namelist::RewriteCueSheet(sjis, Context());
    ASSERT_TRUE(sjisResult.bytes);
    EXPECT_EQ(*sjisResult.bytes, "TITLE \"\x82\xB3\x82\xAD\x82\xE7\x82\xCC\x89\xCC\"\nFILE "
                                 "\"\x82\xB3\x82\xAD\x82\xE7.mp3\" MP3\n");

    m_moves.clear();
    Move(m_old / "01.mp3", m_new / platform::WideToPath(L"\u0416.mp3")); // Cyrillic: not in CP1252
    const std::string latin = "TITLE \"Caf\xE9 del Mar\"\nFILE \"01.mp3\" MP3\n";
    const namelist::Result latinResult = namelist::RewriteCueSheet(latin, Context());
    EXPECT_FALSE(latinResult.bytes);
    EXPECT_EQ(latinResult.unwritable, 1);
}

// A playlist names moved songs by their new paths: relative entries stay
// relative to the playlist's new folder, full paths stay full, comments,
// URLs and songs that did not move stay as they were.
TEST_F(NameListRewriteTest, PlaylistEntriesRelativeAndAbsolute) {
    const std::string absoluteOld = (Root() / "in" / "Other" / "x.mp3").string();
    const std::string absoluteNew = (Root() / "out" / "Solo" / "Solo - X.mp3").string();
    const std::string list = "#EXTM3U\r\n#EXTINF:10,One\r\n01.mp3\r\n" + absoluteOld +
                             "\r\nhttp://radio.example/stream.mp3\r\nmissing.mp3\r\n";
    const namelist::Result result = namelist::RewritePlaylist(list, true, Context());
    ASSERT_TRUE(result.bytes);
    EXPECT_EQ(*result.bytes, "#EXTM3U\r\n#EXTINF:10,One\r\nBand - One.mp3\r\n" + absoluteNew +
                                 "\r\nhttp://radio.example/stream.mp3\r\nmissing.mp3\r\n");
}

// A relative entry into another folder stays relative, with the separator it
// was written with.
TEST_F(NameListRewriteTest, RelativeEntryToAnotherFolder) {
    const std::string list = "../Other/x.mp3\n";
    const namelist::Result result = namelist::RewritePlaylist(list, false, Context());
    ASSERT_TRUE(result.bytes);
    EXPECT_EQ(*result.bytes, "../../Solo/Solo - X.mp3\n");
}

// On a volume that ignores case, a list that names a song in another case
// (written by hand, or by a program that lowercases) means that song; on one
// that does not, such a name is another file and stays.
TEST_F(NameListRewriteTest, AnotherCaseNamesTheSongOnlyWhereCaseIsIgnored) {
    const std::string sheet = "FILE \"01.MP3\" MP3\nFILE \"../ALBUM/02.mp3\" MP3\n";
    EXPECT_FALSE(namelist::RewriteCueSheet(sheet, Context()).bytes);

    namelist::FoldedSongMoves folded;
    for (const auto& [from, to] : m_moves) {
        folded.emplace(namelist::FoldedPathKey(from), to);
    }
    const namelist::Context ignoringCase{m_moves, m_old, m_new, &folded};
    const namelist::Result result = namelist::RewriteCueSheet(sheet, ignoringCase);
    ASSERT_TRUE(result.bytes);
    EXPECT_EQ(*result.bytes, "FILE \"Band - One.mp3\" MP3\nFILE \"Band - Two.mp3\" MP3\n");
    const std::string playlist = "01.mp3\n" + (Root() / "IN" / "Other" / "X.MP3").string() + "\n";
    const namelist::Result list = namelist::RewritePlaylist(playlist, true, ignoringCase);
    ASSERT_TRUE(list.bytes);
    EXPECT_EQ(*list.bytes,
              "Band - One.mp3\n" + (Root() / "out" / "Solo" / "Solo - X.mp3").string() + "\n");
}

} // namespace
