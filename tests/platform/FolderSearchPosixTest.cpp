/*
 * Builds a temporary folder holding plain files, folders, symbolic links and a FIFO, lists it
 * once, and compares the result with a hand-sorted table. Both order and flags are checked, so
 * entries are matched by position rather than looked up by name.
 */
#include "platform/FolderSearch.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::FolderEntry;
using platform::ListFolder;

struct Expected {
    std::string name;
    bool isFolder;
    bool isHidden;
    bool isSymlink;
    bool isRegular;
};

TEST(ListFolder, GivesEveryEntryOnceInByteOrderWithItsKind) {
    TempDir dir;
    dir.WriteFile("b.mp3", "b");
    dir.WriteFile("a.mp3", "a");
    dir.WriteFile("B.txt", "B");
    dir.WriteFile(".hidden.mp3", "h");
    // These bytes are not valid UTF-8; the name must still come back byte for byte.
    dir.WriteFile("\xe9t\xe9.mp3", "latin-1 name");
    dir.WriteFile("\xc3\xa9t\xc3\xa9.mp3", "utf-8 name");
    dir.MakeFolder("sub/inner");
    dir.MakeFolder(".cache");
    fs::create_directory_symlink("sub", dir / "link");
    fs::create_symlink("nowhere", dir / "dead");
    fs::create_symlink("a.mp3", dir / "c.mp3");
    ASSERT_EQ(mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);

    std::error_code ec;
    const std::vector<FolderEntry> entries = ListFolder(dir.Path(), ec);

    ASSERT_FALSE(ec) << ec.message();
    // Bytes compare as unsigned values: 0x2E for the dot, then 0x42 for B, 0x61 for a, and 0xC3
    // before 0xE9 at the end. Links are not followed, so link has isFolder false though it points
    // to sub, and c.mp3 has isRegular false though it points to a file.
    const std::vector<Expected> expected{
        {".cache", true, true, false, false},
        {".hidden.mp3", false, true, false, true},
        {"B.txt", false, false, false, true},
        {"a.mp3", false, false, false, true},
        {"b.mp3", false, false, false, true},
        {"c.mp3", false, false, true, false},
        {"dead", false, false, true, false},
        {"link", false, false, true, false},
        {"pipe.mp3", false, false, false, false},
        {"sub", true, false, false, false},
        {"\xc3\xa9t\xc3\xa9.mp3", false, false, false, true},
        {"\xe9t\xe9.mp3", false, false, false, true},
    };
    // Fatal on mismatch, since the loop indexes entries up to expected.size().
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].isFolder, expected[i].isFolder);
        EXPECT_EQ(entries[i].isHidden, expected[i].isHidden);
        EXPECT_EQ(entries[i].isSymlink, expected[i].isSymlink);
        EXPECT_EQ(entries[i].isRegular, expected[i].isRegular);
        EXPECT_FALSE(entries[i].isSystem);
    }
}

} // namespace
