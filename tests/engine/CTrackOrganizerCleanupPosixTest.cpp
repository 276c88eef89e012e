#include "tests/engine/CleanupFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Links exist on Windows too, but making one there needs rights that a test
// run seldom has; these cases stay with the system where anyone can.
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

} // namespace
