#include "engine/CTrackOrganizer.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>

namespace fs = std::filesystem;

namespace {

class CleanupTest : public ::testing::Test {
protected:
    // Folders end in "/", everything else is a file.
    void Make(std::initializer_list<const char*> entries) {
        for (const char* rel : entries) {
            const std::string text(rel);
            if (text.ends_with('/')) {
                tmp.MakeFolder("src/" + text);
            } else {
                tmp.WriteFile("src/" + text, "data");
            }
        }
    }
    fs::path Src(const char* rel = "") const { return tmp / "src" / rel; }
    bool Exists(const char* rel) const { return fs::exists(fs::symlink_status(Src(rel))); }

    TempDir tmp;
};

TEST_F(CleanupTest, TreeWithoutFilesGoesEntirely) {
    Make({"a/b/c/", "a/d/", "e/", ".hiddenEmpty/"});
    EXPECT_TRUE(CTrackOrganizer::RemoveSourceFolder(Src()));
    EXPECT_FALSE(fs::exists(Src()));
}

TEST_F(CleanupTest, EmptyChosenFolderGoes) {
    Make({""});
    EXPECT_TRUE(CTrackOrganizer::RemoveSourceFolder(Src()));
    EXPECT_FALSE(fs::exists(Src()));
}

TEST_F(CleanupTest, FolderWithAnyFileStaysWithEveryFolderAboveButLosesEmptySubfolders) {
    Make({"readme.txt", "a/gone/", "a/keep/cover.jpg", "a/keep/empty/", "b/.hidden.ini", "c/x/"});
    EXPECT_FALSE(CTrackOrganizer::RemoveSourceFolder(Src()));
    EXPECT_TRUE(Exists("a/keep/cover.jpg"));
    EXPECT_FALSE(Exists("a/keep/empty"));
    EXPECT_FALSE(Exists("a/gone"));
    EXPECT_TRUE(Exists("a"));
    EXPECT_TRUE(Exists("b/.hidden.ini"));
    EXPECT_FALSE(Exists("c"));
    EXPECT_TRUE(Exists("readme.txt"));
}

TEST_F(CleanupTest, FolderWithAFileVisitsEverySubfolder) {
    Make({"song.txt", "A/", "B/file.mp3", "C/"});
    EXPECT_FALSE(CTrackOrganizer::RemoveSourceFolder(Src()));
    EXPECT_FALSE(Exists("A"));
    EXPECT_TRUE(Exists("B/file.mp3"));
    EXPECT_FALSE(Exists("C"));
    EXPECT_TRUE(Exists("song.txt"));
}

TEST_F(CleanupTest, FolderWithOnlySubfoldersStopsAtTheFirstThatStays) {
    Make({"A/", "B/file.mp3", "C/"});
    EXPECT_FALSE(CTrackOrganizer::RemoveSourceFolder(Src()));
    EXPECT_FALSE(Exists("A"));
    EXPECT_TRUE(Exists("B/file.mp3"));
    EXPECT_TRUE(Exists("C"));
    EXPECT_TRUE(Exists(""));
}

TEST_F(CleanupTest, MissingFolderGivesFalseAndTouchesNothing) {
    Make({"other/"});
    EXPECT_FALSE(CTrackOrganizer::RemoveSourceFolder(Src("missing")));
    EXPECT_TRUE(Exists("other"));
}

TEST_F(CleanupTest, FileChosenAsAFolderIsNeverRemoved) {
    Make({"song.mp3"});
    EXPECT_FALSE(CTrackOrganizer::RemoveSourceFolder(Src("song.mp3")));
    EXPECT_TRUE(Exists("song.mp3"));
}

TEST_F(CleanupTest, SymbolicLinkCountsAsAFileAndIsNeverFollowedOrRemoved) {
    tmp.MakeFolder("outside/empty");
    Make({"toFolder/", "toFile/", "dangling/", "plain/"});
    fs::create_directory_symlink(tmp / "outside", Src("toFolder/link"));
    tmp.WriteFile("target.txt", "t");
    fs::create_symlink(tmp / "target.txt", Src("toFile/link"));
    fs::create_symlink(tmp / "nowhere", Src("dangling/link"));
    EXPECT_FALSE(CTrackOrganizer::RemoveSourceFolder(Src()));
    for (const char* rel : {"toFolder/link", "toFile/link", "dangling/link"}) {
        EXPECT_TRUE(fs::is_symlink(Src(rel))) << rel;
    }
    EXPECT_TRUE(fs::exists(tmp / "outside" / "empty"));
    EXPECT_TRUE(fs::exists(tmp / "target.txt"));
}

TEST_F(CleanupTest, LinkToAnEmptyFolderKeepsItsFolder) {
    tmp.MakeFolder("outside");
    Make({"only/"});
    fs::create_directory_symlink(tmp / "outside", Src("only/link"));
    EXPECT_TRUE(CTrackOrganizer::HasFile(Src("only")));
    EXPECT_FALSE(CTrackOrganizer::HasSubfolder(Src("only")));
    EXPECT_FALSE(CTrackOrganizer::RemoveSourceFolder(Src("only")));
    EXPECT_TRUE(fs::is_symlink(Src("only/link")));
    EXPECT_TRUE(fs::exists(tmp / "outside"));
}

struct ContentCase {
    std::initializer_list<const char*> entries;
    bool hasFile;
    bool hasSubfolder;
};

TEST_F(CleanupTest, HasFileAndHasSubfolderTable) {
    const ContentCase cases[] = {
        {{"f/"}, false, false},         {{"f/x.mp3"}, true, false},
        {{"f/.hidden"}, true, false},   {{"f/sub/"}, false, true},
        {{"f/sub/x.mp3"}, false, true}, {{"f/sub/", "f/x.txt"}, true, true},
    };
    for (const ContentCase& c : cases) {
        fs::remove_all(Src());
        Make(c.entries);
        SCOPED_TRACE(*c.entries.begin());
        EXPECT_EQ(CTrackOrganizer::HasFile(Src("f")), c.hasFile);
        EXPECT_EQ(CTrackOrganizer::HasSubfolder(Src("f")), c.hasSubfolder);
    }
}

TEST_F(CleanupTest, FolderThatCannotBeSearchedCountsAsHoldingAFile) {
    EXPECT_TRUE(CTrackOrganizer::HasFile(Src("missing")));
    EXPECT_FALSE(CTrackOrganizer::HasSubfolder(Src("missing")));
}

} // namespace
