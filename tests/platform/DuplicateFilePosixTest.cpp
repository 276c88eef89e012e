#include "platform/DuplicateFile.h"
#include "platform/FileLockPosix.h"
#include "platform/UniqueFdPosix.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A run that is moving the file holds it: the copy it has just put in place
// is no evidence of a move cut off, and the file stays.
TEST(RemoveDuplicatePosix, LeavesAFileAnotherRunHolds) {
    TempDir dir;
    const fs::path file = dir.WriteFile("in/a.mp3", "the song");
    const fs::path twin = dir / "a.mp3";
    fs::copy_file(file, twin);
    fs::last_write_time(twin, fs::last_write_time(file));
    const platform::UniqueFd run(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(platform::ClaimForReading(run.Get()));

    EXPECT_EQ(platform::RemoveDuplicate(file, twin), std::errc::device_or_resource_busy);
    EXPECT_EQ(ReadAll(file), "the song");
}

// Neither path is followed through a link.
TEST(RemoveDuplicatePosix, RefusesALink) {
    TempDir dir;
    const fs::path file = dir.WriteFile("a.mp3", "the song");
    fs::create_symlink(file, dir / "link.mp3");
    const fs::path twin = dir / "b.mp3";
    fs::copy_file(file, twin);
    fs::last_write_time(twin, fs::last_write_time(file));

    EXPECT_TRUE(platform::RemoveDuplicate(dir / "link.mp3", twin));
    EXPECT_TRUE(fs::is_symlink(dir / "link.mp3"));
    EXPECT_EQ(ReadAll(file), "the song");
}

} // namespace
