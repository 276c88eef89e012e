/*
 * Checks which folders RemoveSourceFolder takes away and which it keeps, on small trees made
 * afresh for the test, and how HasFile and HasSubfolder judge a single folder. In the lists given
 * to Make a trailing slash means a folder and other names mean files. The return value is true
 * only where the folder asked for is itself gone.
 */
#include "tests/engine/CleanupFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>

namespace fs = std::filesystem;

namespace {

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

// The same tree as in the next case plus song.txt. That file already keeps the top folder, yet C
// is still visited and removed after B has stayed.
TEST_F(CleanupTest, FolderWithAFileVisitsEverySubfolder) {
    Make({"song.txt", "A/", "B/file.mp3", "C/"});
    EXPECT_FALSE(CTrackOrganizer::RemoveSourceFolder(Src()));
    EXPECT_FALSE(Exists("A"));
    EXPECT_TRUE(Exists("B/file.mp3"));
    EXPECT_FALSE(Exists("C"));
    EXPECT_TRUE(Exists("song.txt"));
}

// With no file directly in the top folder, B staying ends the pass, so the empty C survives. The
// result depends on A, B and C being visited in that order.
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

// One row of the table: what to make, and the answers expected for folder "f" alone. A file in
// f/sub does not count as a file of "f".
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
        // Clears the previous row's tree; otherwise f/x.mp3 from the second row would make the
        // fourth, which has only f/sub/, report a file.
        fs::remove_all(Src());
        Make(c.entries);
        SCOPED_TRACE(*c.entries.begin());
        EXPECT_EQ(CTrackOrganizer::HasFile(Src("f")), c.hasFile);
        EXPECT_EQ(CTrackOrganizer::HasSubfolder(Src("f")), c.hasSubfolder);
    }
}

// A failed search must not pass for proof that a folder is empty, so HasFile answers true while
// HasSubfolder offers nothing to enter.
TEST_F(CleanupTest, FolderThatCannotBeSearchedCountsAsHoldingAFile) {
    EXPECT_TRUE(CTrackOrganizer::HasFile(Src("missing")));
    EXPECT_FALSE(CTrackOrganizer::HasSubfolder(Src("missing")));
}

} // namespace
