/*
 * Lists an empty folder, a missing one and a plain file, and checks the error code each leaves
 * behind.
 */
#include "platform/FolderSearch.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using platform::ListFolder;

TEST(ListFolder, EmptyFolderGivesNoEntriesAndNoError) {
    TempDir dir;
    // Starting from an error shows that a successful listing clears ec.
    std::error_code ec = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(ListFolder(dir.Path(), ec).empty());
    EXPECT_FALSE(ec);
}

TEST(ListFolder, FolderThatCannotBeOpenedIsReportedNotThrown) {
    TempDir dir;
    const fs::path file = dir.WriteFile("plain.mp3", "x");
    std::error_code ec;

    EXPECT_TRUE(ListFolder(dir / "missing", ec).empty());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);

    // The earlier error is still in ec and must be overwritten, not kept.
    EXPECT_TRUE(ListFolder(file, ec).empty());
    EXPECT_EQ(ec, std::errc::not_a_directory);
}

} // namespace
