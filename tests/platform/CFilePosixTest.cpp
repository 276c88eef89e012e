/*
 * Tests the POSIX side of creating a private file: the mode it gets, and what happens when
 * something already occupies its path. Our own leftover file is replaced, while a symbolic link or
 * another user's file makes creation fail and must stay untouched. CreatePrivate returns an error
 * code, so a false result means success.
 */
#include "platform/CFile.h"
#include "tests/platform/UnprivilegedPosix.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using platform::CFile;

// lstat() reports on the path itself and does not follow a link. The mask drops the file type and
// keeps the permission, set-id and sticky bits. If the call fails, the zeroed struct gives mode 0,
// which cannot pass for 0600.
unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

class CFilePosixTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path path = dir / "fileList8642.log";
};

TEST_F(CFilePosixTest, NewFileIsForItsOwnerOnly) {
    CFile file;
    ASSERT_FALSE(file.CreatePrivate(path));
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(CFilePosixTest, StaleFileIsReplacedByAnOwnerOnlyOne) {
    dir.WriteFile(path.filename(), "left over from a crashed run");
    // Sets a wider mode explicitly, so the result does not depend on the umask and a kept old mode
    // would show up as 0644.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);

    CFile file;
    ASSERT_FALSE(file.CreatePrivate(path));
    EXPECT_EQ(ModeOf(path), 0600u);
}

struct LinkCase {
    const char* label;
    bool targetExists;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.label;
}

class CFileLink : public CFilePosixTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(CFileLink, RefusesASymbolicLinkAndTouchesNeitherLinkNorTarget) {
    const fs::path target = dir / "victim";
    if (GetParam().targetExists) {
        dir.WriteFile("victim", "precious");
    }
    // A link may be created to a target that does not exist, which gives the dangling case.
    fs::create_symlink(target, path);

    CFile file;
    EXPECT_TRUE(file.CreatePrivate(path));
    EXPECT_FALSE(file.IsOpen());

    EXPECT_TRUE(fs::is_symlink(path));
    if (GetParam().targetExists) {
        EXPECT_EQ(ReadAll(target), "precious");
    } else {
        // Opening a dangling link for creation would make its target, so the target must still be
        // absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CFileLink,
                         ::testing::Values(LinkCase{"ToAFile", true}, LinkCase{"Dangling", false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CFilePosixTest, RefusesAnotherUsersFileAndLeavesItAlone) {
    dir.WriteFile(path.filename(), "someone else's");
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    // Root is not held back by file permissions, so the refusal below has to come from
    // CreatePrivate itself.
    ASSERT_EQ(lchown(path.c_str(), kOtherUserId, kOtherUserId), 0);

    CFile file;
    EXPECT_TRUE(file.CreatePrivate(path));
    EXPECT_EQ(ReadAll(path), "someone else's");
}

} // namespace
