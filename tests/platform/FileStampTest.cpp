/*
 * Tests the stamp that tells whether a path still holds the same, unchanged file, and the removal
 * that accepts regular files only. StampOf gives an empty result for a missing path, while
 * RemoveRegularFile returns an error that is true on failure.
 */
#include "platform/FileStamp.h"

#include "tests/support/TempDir.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using platform::EntryKind;
using platform::StampOf;

TEST(FileStamp, TellsKindSizeAndIdentity) {
    TempDir dir;
    const fs::path file = dir.WriteFile("a.mp3", "12345");
    dir.MakeFolder("folder");
    const auto stamp = StampOf(file);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->kind, EntryKind::RegularFile);
    EXPECT_EQ(stamp->size, 5u);
    EXPECT_EQ(stamp->identity, platform::InspectEntry(file)->identity);
    EXPECT_EQ(StampOf(dir / "folder")->kind, EntryKind::Folder);
    EXPECT_FALSE(StampOf(dir / "missing"));
}

TEST(FileStamp, FollowsTheFileThroughARenameAndSeesAChange) {
    TempDir dir;
    const fs::path file = dir.WriteFile("a.mp3", "12345");
    // Same size and bytes as the first file, so only the identity can tell the two apart.
    const fs::path other = dir.WriteFile("b.mp3", "12345");
    // Moved back an hour so that the append below is sure to give another time, even where file
    // times are coarse.
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
    const auto before = StampOf(file);
    fs::rename(file, dir / "c.mp3");
    // A rename keeps the whole stamp, the time included, because it changes the folder's entry and
    // not the file.
    EXPECT_EQ(StampOf(dir / "c.mp3"), before);
    EXPECT_NE(StampOf(other)->identity, before->identity);
    std::ofstream(dir / "c.mp3", std::ios::binary | std::ios::app) << "6";
    const auto after = StampOf(dir / "c.mp3");
    EXPECT_EQ(after->size, 6u);
    EXPECT_NE(after->modified, before->modified);
}

TEST(RemoveRegularFile, RemovesAFileAndRefusesAFolder) {
    TempDir dir;
    const fs::path file = dir.WriteFile("a.mp3", "x");
    const fs::path folder = dir.MakeFolder("folder");
    EXPECT_FALSE(platform::RemoveRegularFile(file));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(platform::RemoveRegularFile(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    // A file that is already gone is reported as an error, not taken as done.
    EXPECT_TRUE(platform::RemoveRegularFile(dir / "missing"));
}

} // namespace
