/*
 * Checks where the per-user state folder lies for different XDG_STATE_HOME values, and that
 * removing a regular file does not touch a symbolic link. The folder cases set both environment
 * variables before asking for the folder, so the result does not depend on who runs the test. The
 * paths are only compared, and the link test works in its own temporary folder.
 */
#include "platform/FileStamp.h"
#include "platform/StateFolder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct StateCase {
    const char* name;
    const char* xdg; // nullptr: unset
    const char* expected;
};

class StateFolderPosix : public ::testing::TestWithParam<StateCase> {};

// A relative XDG_STATE_HOME is ignored, as the base directory rules say.
TEST_P(StateFolderPosix, FollowsXdgStateHomeElseTheHomeFolder) {
    ScopedEnv xdg("XDG_STATE_HOME");
    ScopedEnv home("HOME");
    home.Set("/home/someone");
    if (GetParam().xdg != nullptr) {
        xdg.Set(GetParam().xdg);
    } else {
        // The variable may be set on the machine running the test, so leaving it alone would not
        // give the unset case.
        xdg.Unset();
    }
    EXPECT_EQ(platform::UserStateFolder(), fs::path(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StateFolderPosix,
    ::testing::Values(StateCase{"Absolute", "/var/state", "/var/state/tunebrisk"},
                      StateCase{"Unset", nullptr, "/home/someone/.local/state/tunebrisk"},
                      StateCase{"Relative", "state", "/home/someone/.local/state/tunebrisk"},
                      StateCase{"Empty", "", "/home/someone/.local/state/tunebrisk"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveRegularFilePosix, RefusesALinkAndLeavesItsTarget) {
    TempDir dir;
    const fs::path file = dir.WriteFile("a.mp3", "x");
    ASSERT_EQ(symlink(file.c_str(), (dir / "link.mp3").c_str()), 0);
    EXPECT_TRUE(platform::RemoveRegularFile(dir / "link.mp3"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.mp3"));
    // The stamp describes the link itself; following it would report the kind of a.mp3.
    EXPECT_EQ(platform::StampOf(dir / "link.mp3")->kind, platform::EntryKind::Link);
    EXPECT_TRUE(fs::exists(file));
}

} // namespace
