/*
 * Tests the basic file system helpers for existence, creating one folder and removing an empty
 * one. Here true means success, and a refusal must leave what was there untouched.
 */
#include "platform/FileSystem.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using platform::CreateOneFolder;
using platform::PathExists;
using platform::RemoveEmptyFolder;

TEST(PathExists, FindsExactlyTheNamedEntry) {
    TempDir dir;
    dir.WriteFile("a1.mp3", "x");
    dir.MakeFolder("folder");

    EXPECT_TRUE(PathExists(dir / "a1.mp3"));
    EXPECT_TRUE(PathExists(dir / "folder"));
    // The pattern would match a1.mp3 if the name were handed to a search that expands wildcards.
    EXPECT_FALSE(PathExists(dir / "a?.mp3")) << "no wildcard matching";
    EXPECT_FALSE(PathExists(dir / "a*"));
    EXPECT_FALSE(PathExists(dir / "missing"));
}

TEST(CreateOneFolder, CreatesOneLevelOnlyAndNeverOverAnEntry) {
    TempDir dir;
    dir.WriteFile("file", "x");

    EXPECT_TRUE(CreateOneFolder(dir / "new"));
    EXPECT_TRUE(fs::is_directory(dir / "new"));
    // A folder that already exists is a failure too, so true tells the caller that this very call
    // made it.
    EXPECT_FALSE(CreateOneFolder(dir / "new"));
    EXPECT_FALSE(CreateOneFolder(dir / "file"));
    EXPECT_TRUE(fs::is_regular_file(dir / "file"));
    // The parent "a" is missing, and it must not be made along the way.
    EXPECT_FALSE(CreateOneFolder(dir / "a" / "b"));
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(RemoveEmptyFolder, RemovesAnEmptyFolder) {
    TempDir dir;
    dir.MakeFolder("empty");
    EXPECT_TRUE(RemoveEmptyFolder(dir / "empty"));
    EXPECT_FALSE(fs::exists(dir / "empty"));
    // The second try finds nothing, and a missing folder does not count as removed.
    EXPECT_FALSE(RemoveEmptyFolder(dir / "empty"));
}

TEST(RemoveEmptyFolder, RefusesAFolderThatHoldsAnythingAndLeavesItWhole) {
    TempDir dir;
    dir.WriteFile("withFile/cover.jpg", "x");
    // A folder that holds only an empty folder is not empty itself, and the removal must not work
    // its way down.
    dir.MakeFolder("withFolder/inner");

    EXPECT_FALSE(RemoveEmptyFolder(dir / "withFile"));
    EXPECT_FALSE(RemoveEmptyFolder(dir / "withFolder"));
    EXPECT_TRUE(fs::exists(dir / "withFile/cover.jpg"));
    EXPECT_TRUE(fs::is_directory(dir / "withFolder/inner"));
}

} // namespace
