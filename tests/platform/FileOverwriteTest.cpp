#include "platform/FileOverwrite.h"

#include "platform/FileStamp.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The file keeps its identity, holds exactly the new bytes (shorter or
// longer than before), and takes the time it is given.
TEST(FileOverwriteTest, ReplacesTheContentInPlace) {
    TempDir dir;
    const auto path = dir.WriteFile("list.cue", "FILE \"a long old name.mp3\" MP3\r\n");
    const auto before = platform::StampOf(path);
    ASSERT_TRUE(before);
    ASSERT_FALSE(platform::OverwriteFile(path, "FILE \"new.mp3\" MP3\r\n"));
    EXPECT_EQ(ReadAll(path), "FILE \"new.mp3\" MP3\r\n");
    const auto rewritten = platform::StampOf(path);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->identity, before->identity);

    const std::string longer(100000, 'x');
    ASSERT_FALSE(platform::OverwriteFile(path, longer, before->modified));
    EXPECT_EQ(ReadAll(path), longer);
    EXPECT_EQ(platform::StampOf(path)->modified, before->modified);
}

TEST(FileOverwriteTest, RefusesWhatIsNoFile) {
    TempDir dir;
    EXPECT_TRUE(platform::OverwriteFile(dir / "missing.cue", "x"));
    EXPECT_TRUE(platform::OverwriteFile(dir.MakeFolder("folder"), "x"));
}

} // namespace
