/*
 * Checks how the existence test and the folder removal treat symbolic links: the link itself is
 * what counts, never its target.
 */
#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using platform::PathExists;
using platform::RemoveEmptyFolder;

TEST(PathExists, CountsALinkWhoseTargetIsGone) {
    TempDir dir;
    // The target does not exist, so a check that followed the link would answer false.
    fs::create_symlink("nowhere", dir / "dangling");
    EXPECT_TRUE(PathExists(dir / "dangling"));
}

TEST(RemoveEmptyFolder, NeverRemovesAFileOrALinkOrWhatALinkPointsTo) {
    TempDir dir;
    dir.WriteFile("file", "x");
    dir.MakeFolder("target");
    fs::create_directory_symlink("target", dir / "link");

    EXPECT_FALSE(RemoveEmptyFolder(dir / "file"));
    EXPECT_FALSE(RemoveEmptyFolder(dir / "link"));
    // With a trailing slash the system resolves the link and means the folder behind it. That
    // folder is empty, so a plain rmdir-like call could have something to remove; it must still
    // refuse.
    EXPECT_FALSE(RemoveEmptyFolder(fs::path((dir / "link").native() + "/")));
    EXPECT_TRUE(fs::is_regular_file(dir / "file"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_TRUE(fs::is_directory(dir / "target"));
}

} // namespace
