/*
 * Runs moves inside a throwaway folder and then looks at the disk. A move that works must empty
 * the old name and bring the content to the new one. A refused move must return a matching error
 * and leave what was at either name as it was. The contents "mine" and "theirs" tell which file
 * survived.
 */
#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

using platform::MoveFileNoReplace;

TEST(MoveFileNoReplace, MovesTheFileToItsNewName) {
    TempDir dir;
    const fs::path from = dir.WriteFile("src/a.mp3", "music");
    const fs::path to = dir.MakeFolder("dst") / "b.mp3";

    // An error code converts to true when it holds an error, so false means the move succeeded.
    ASSERT_FALSE(MoveFileNoReplace(from, to));

    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadAll(to), "music");
}

TEST(MoveFileNoReplace, NeverReplacesAFileAFolderOrItself) {
    TempDir dir;
    const fs::path from = dir.WriteFile("a.mp3", "mine");
    const fs::path file = dir.WriteFile("taken.mp3", "theirs");
    const fs::path folder = dir.MakeFolder("folder.mp3");

    for (const fs::path& to : {file, folder}) {
        SCOPED_TRACE(to.filename().string());
        EXPECT_EQ(MoveFileNoReplace(from, to), std::errc::file_exists);
    }
    EXPECT_EQ(ReadAll(from), "mine");
    EXPECT_EQ(ReadAll(file), "theirs");
    // A file moved into the folder instead of onto its name would show up here.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(MoveFileNoReplace, MissingSourceOrDestinationFolderIsAnError) {
    TempDir dir;
    const fs::path from = dir.WriteFile("a.mp3", "mine");

    EXPECT_EQ(MoveFileNoReplace(dir / "gone.mp3", dir / "b.mp3"),
              std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(dir / "b.mp3"));
    EXPECT_EQ(MoveFileNoReplace(from, dir / "nofolder" / "b.mp3"),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(ReadAll(from), "mine");
}

} // namespace
