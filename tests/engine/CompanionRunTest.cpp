#include "tests/engine/CompanionFixture.h"

#include <gtest/gtest.h>

namespace {

using companions::CompanionRunTest;
namespace fs = std::filesystem;

// The whole album goes to its folder: lyrics renamed after their songs,
// covers, scans, the log and the cue sheet under their own names, the cue
// sheet naming the songs anew; the emptied source folder is removed.
TEST_F(CompanionRunTest, AlbumFolderMovesWhole) {
    const fs::path album = MakeAlbum(m_dir / "in" / "Band - First (2001)", "Band", "First");
    m_page.sources = {{m_dir / "in", true}};
    RunCompanions(L"Artist|Album", true);
    ASSERT_EQ(m_outcome, SortOutcome::Finished);
    const fs::path to = m_target / "Band" / "First";
    EXPECT_EQ(ReadAll(to / "Band - One.lrc"), "[00:01]one First");
    EXPECT_EQ(ReadAll(to / "Band - Two.lrc"), "[00:01]two First");
    EXPECT_EQ(ReadAll(to / "cover.jpg"), "cover of First");
    EXPECT_EQ(ReadAll(to / "folder.jpg"), "folder of First");
    EXPECT_EQ(ReadAll(to / "Scans" / "back.png"), "back of First");
    EXPECT_EQ(ReadAll(to / "Scans" / "Booklet" / "page1.png"), "page of First");
    EXPECT_EQ(ReadAll(to / "rip.log"), "log of First");
    EXPECT_EQ(ReadAll(to / "album.cue"), "PERFORMER \"Band\"\r\nFILE \"Band - One.mp3\" MP3\r\n"
                                         "  TRACK 01 AUDIO\r\nFILE \"Band - Two.mp3\" MP3\r\n"
                                         "  TRACK 02 AUDIO\r\n");
    EXPECT_FALSE(fs::exists(m_dir / "in")) << "the emptied source folders are removed";
    EXPECT_TRUE(
        Logged(L"移动附属文件 " + Quoted(album / "cover.jpg") + L" 到 " + Quoted(to) + L" 成功"));
    EXPECT_TRUE(
        Logged(L"移动附属文件 " + Quoted(album / "Scans") + L" 到 " + Quoted(to) + L" 成功"));
    EXPECT_TRUE(Logged(L"更新附属文件 " + Quoted(to / "album.cue") + L" 中的文件名 成功"));
}

// Without the option nothing but the songs moves, as always.
TEST_F(CompanionRunTest, WithoutTheOptionCompanionsStay) {
    const fs::path album = MakeAlbum(m_dir / "in" / "First", "Band", "First");
    m_page.sources = {{m_dir / "in", true}};
    RunCompanions(L"Artist|Album", true, false);
    EXPECT_TRUE(fs::exists(m_target / "Band" / "First" / "Band - One.mp3"));
    for (const char* name : {"01.lrc", "cover.jpg", "album.cue", "rip.log", "Scans"}) {
        EXPECT_TRUE(fs::exists(album / name)) << name;
    }
    EXPECT_FALSE(fs::exists(m_target / "Band" / "First" / "cover.jpg"));
    EXPECT_FALSE(Logged(L"附属文件"));
}

// Two albums in one folder: their songs go two ways, so the one cover stays,
// with a line saying why; the lyrics still follow their own songs.
TEST_F(CompanionRunTest, CoverOfAMixedFolderStays) {
    const fs::path in = m_dir / "in";
    m_dir.WriteFile(in / "a.mp3", MakeTaggedMp3("One", "Band", "First"));
    m_dir.WriteFile(in / "b.mp3", MakeTaggedMp3("Two", "Band", "Second"));
    m_dir.WriteFile(in / "a.lrc", "lyrics a");
    m_dir.WriteFile(in / "cover.jpg", "which album?");
    m_page.sources = {{in, true}};
    RunCompanions(L"Artist|Album", true);
    EXPECT_EQ(ReadAll(in / "cover.jpg"), "which album?");
    EXPECT_EQ(ReadAll(m_target / "Band" / "First" / "Band - One.lrc"), "lyrics a");
    EXPECT_TRUE(Logged(L"附属文件留在 " + Quoted(in) + L"：其中的音乐文件去了不同的文件夹"));
    EXPECT_TRUE(fs::exists(in)) << "the cover keeps its folder";
}

// A song that cannot move keeps its lyrics, and the album's files stay with
// it; the song that moved takes its own lyrics along.
TEST_F(CompanionRunTest, LyricsOfASongThatStaysStay) {
    const fs::path album = MakeAlbum(m_dir / "in" / "First", "Band", "First");
    // Both places of 02.mp3 are taken by other files.
    m_dir.WriteFile(m_target / "Band" / "First" / "Band - Two.mp3", "another file");
    m_dir.WriteFile(m_target / fs::path(u8"其他") / "02.mp3", "yet another");
    m_page.sources = {{m_dir / "in", true}};
    RunCompanions(L"Artist|Album", false);
    EXPECT_TRUE(fs::exists(album / "02.mp3"));
    EXPECT_EQ(ReadAll(album / "02.lrc"), "[00:01]two First");
    EXPECT_EQ(ReadAll(m_target / "Band" / "First" / "Band - One.lrc"), "[00:01]one First");
    EXPECT_TRUE(fs::exists(album / "cover.jpg"));
    EXPECT_TRUE(fs::exists(album / "album.cue"));
    EXPECT_TRUE(Logged(L"附属文件留在 " + Quoted(album) + L"：其中有音乐文件没有移走"));
}

// What stands at a companion's name in the destination decides: another
// file keeps the companion where it is; the same bytes count as moved, and
// the source copy is kept all the same.
struct Collision {
    const char* name;
    const char* there;
    const wchar_t* line;
};

class CompanionCollision : public CompanionRunTest,
                           public ::testing::WithParamInterface<Collision> {};

TEST_P(CompanionCollision, NothingIsReplaced) {
    const fs::path album = MakeAlbum(m_dir / "in" / "First", "Band", "First");
    const fs::path placed =
        m_dir.WriteFile(m_target / "Band" / "First" / "cover.jpg", GetParam().there);
    m_page.sources = {{m_dir / "in", true}};
    RunCompanions(L"Artist|Album", true);
    EXPECT_EQ(ReadAll(placed), GetParam().there) << "never replaced";
    EXPECT_EQ(ReadAll(album / "cover.jpg"), "cover of First") << "the source copy stays";
    EXPECT_TRUE(Logged(GetParam().line));
    EXPECT_TRUE(fs::exists(m_target / "Band" / "First" / "folder.jpg"));
}

INSTANTIATE_TEST_SUITE_P(Names, CompanionCollision,
                         ::testing::Values(Collision{"Taken", "another cover", L" 中已有同名文件"},
                                           Collision{"Identical", "cover of First",
                                                     L"中，原文件保留"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two folder levels of sources: every album folder sends its companions to
// its own destination. With one level of folders the two albums meet in one
// folder, and the second album's cover finds the name taken.
TEST_F(CompanionRunTest, TwoFolderLevels) {
    MakeAlbum(m_dir / "in" / "Band" / "First", "Band", "First");
    MakeAlbum(m_dir / "in" / "Band" / "Second", "Band", "Second");
    m_dir.WriteFile(m_dir / "in" / "Band" / "artist.jpg", "no songs beside it");
    m_page.sources = {{m_dir / "in", true}};
    RunCompanions(L"Artist|Album", true);
    EXPECT_EQ(ReadAll(m_target / "Band" / "First" / "cover.jpg"), "cover of First");
    EXPECT_EQ(ReadAll(m_target / "Band" / "Second" / "cover.jpg"), "cover of Second");
    EXPECT_EQ(ReadAll(m_target / "Band" / "Second" / "Scans" / "back.png"), "back of Second");
    EXPECT_EQ(ReadAll(m_dir / "in" / "Band" / "artist.jpg"), "no songs beside it");
    EXPECT_FALSE(fs::exists(m_dir / "in" / "Band" / "First"));
    EXPECT_FALSE(fs::exists(m_dir / "in" / "Band" / "Second"));
}

TEST_F(CompanionRunTest, AlbumsMeetingInOneFolderKeepTheFirstCover) {
    MakeAlbum(m_dir / "in" / "Band" / "First", "Band", "First");
    const fs::path second = MakeAlbum(m_dir / "in" / "Band" / "Second", "Band", "Second");
    // The second album's songs need names of their own in the shared folder.
    fs::rename(second / "01.mp3", second / "03.mp3");
    fs::rename(second / "01.lrc", second / "03.lrc");
    m_dir.WriteFile(second / "03.mp3", MakeTaggedMp3("Three", "Band", "Second"));
    fs::rename(second / "02.mp3", second / "04.mp3");
    fs::rename(second / "02.lrc", second / "04.lrc");
    m_dir.WriteFile(second / "04.mp3", MakeTaggedMp3("Four", "Band", "Second"));
    m_page.sources = {{m_dir / "in", true}};
    RunCompanions(L"Artist", false);
    EXPECT_EQ(ReadAll(m_target / "Band" / "cover.jpg"), "cover of First");
    EXPECT_EQ(ReadAll(second / "cover.jpg"), "cover of Second");
    EXPECT_EQ(ReadAll(m_target / "Band" / "Band - Three.lrc"), "[00:01]one Second");
    EXPECT_TRUE(fs::exists(second / "Scans")) << "the folder of that name is taken";
}

} // namespace
