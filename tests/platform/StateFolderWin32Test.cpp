/*
 * Checks that the state folder is built below LOCALAPPDATA, and still found when that variable is
 * missing.
 */
#include "platform/StateFolder.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(StateFolderWin32, LivesBelowLocalAppData) {
    ScopedEnv local("LOCALAPPDATA");
    local.Set("C:\\Users\\someone\\AppData\\Local");
    EXPECT_EQ(platform::UserStateFolder(),
              fs::path(L"C:\\Users\\someone\\AppData\\Local\\Tunebrisk"));
}

// Without the variable the shell still knows the folder.
TEST(StateFolderWin32, AsksTheShellWhenTheVariableIsUnset) {
    ScopedEnv local("LOCALAPPDATA");
    local.Unset();
    const auto folder = platform::UserStateFolder();
    ASSERT_TRUE(folder);
    // The folders above depend on the account running the test, so only the last name and the path
    // being absolute can be checked.
    EXPECT_EQ(folder->filename(), fs::path(L"Tunebrisk"));
    EXPECT_TRUE(folder->is_absolute());
}

} // namespace
