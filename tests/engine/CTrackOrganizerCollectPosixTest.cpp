#include "tests/engine/PathListFixture.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using pathlist::PathListTest;
using pathlist::ReadUnits;
using pathlist::Touch;

// Where runs of this user keep their path list files when the system names
// no runtime folder.
class PathListPosixTest : public PathListTest {
protected:
    fs::path UserFolder() const { return tempFolder / ("tunebrisk-" + std::to_string(geteuid())); }
};

TEST_F(PathListPosixTest, FileAndItsFolderAreTheUsersAlone) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    EXPECT_EQ(ListPath().filename(), "fileList8642.log");
    EXPECT_EQ(fs::symlink_status(ListPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    for (const fs::path& folder :
         {ListPath().parent_path(), ListPath().parent_path().parent_path()}) {
        EXPECT_EQ(fs::symlink_status(folder).permissions() & fs::perms::all, fs::perms::owner_all)
            << folder;
    }
    EXPECT_EQ(ListPath().parent_path().parent_path(), UserFolder());
}

TEST_F(PathListTest, NameThatIsNotUtf8ComesBackAsTheSameBytes) {
    const fs::path file = tmp / "src" / std::string("\xff\xfe-song.mp3");
    Touch(file);
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFolder(tmp / "src");
    const std::u16string units = ReadUnits(WrittenList());
    EXPECT_NE(units.find(u"/\xDCFF\xDCFE-song.mp3\n"), std::u16string::npos);
    const std::vector<fs::path> records = Collected();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].native(), file.native());
    EXPECT_TRUE(fs::exists(records[0]));
}

TEST_F(PathListTest, NameWithALineFeedIsLeftOutAndReported) {
    Touch(tmp / "src" / "one\ntwo.mp3");
    Touch(tmp / "src" / "plain.mp3");
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFolder(tmp / "src");
    EXPECT_EQ(Collected(), std::vector<fs::path>{tmp / "src" / "plain.mp3"});
    EXPECT_EQ(organizer.GetFileCount(), 1);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find(L"one\\ntwo.mp3"), std::wstring::npos);
}

TEST_F(PathListTest, AddFolderGoesDepthFirstInNameOrderAndSkipsHiddenEntries) {
    const fs::path root = tmp / "src";
    for (const char* rel : {"01.mp3", "B/x.mp3", "B/C/y.MP3", "a.mp3", "a.txt", "c.mp3",
                            ".hidden.mp3", ".hiddenDir/z.mp3", "B/cover.jpg"}) {
        Touch(root / rel);
    }
    tmp.MakeFolder("src/empty");
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFolder(root);
    const std::vector<fs::path> expected{root / "01.mp3", root / "B/C/y.MP3", root / "B/x.mp3",
                                         root / "a.mp3", root / "c.mp3"};
    EXPECT_EQ(Collected(), expected);
    EXPECT_EQ(organizer.GetFileCount(), 5);
}

TEST_F(PathListTest, SymbolicLinksAreNeitherFollowedNorCollected) {
    const fs::path root = tmp / "src";
    Touch(root / "a" / "song.mp3");
    Touch(tmp / "outside" / "far.mp3");
    fs::create_directory_symlink(root, root / "a" / "loop");
    fs::create_directory_symlink(tmp / "outside", root / "out");
    fs::create_symlink(root / "a" / "song.mp3", root / "link.mp3");
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    Touch(root / "cover.jpg");
    fs::create_symlink(root / "cover.jpg", root / "cover-link.jpg");
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFolder(root);
    EXPECT_EQ(Collected(), std::vector<fs::path>{root / "a" / "song.mp3"});
    // The links that may hide music are named; a link to a picture is not.
    const std::wstring skipped = L"已跳过符号链接: ";
    EXPECT_EQ(sink.lines,
              (std::vector<std::wstring>{skipped + platform::PathToWide(root / "a" / "loop"),
                                         skipped + platform::PathToWide(root / "link.mp3"),
                                         skipped + platform::PathToWide(root / "out")}));
}

// A pipe or socket named like a music file would hang the tag reader; it is
// not collected, and the user is told. A link given directly as a source
// would be moved as a link and dangle.
TEST_F(PathListTest, OnlyRegularFilesAreCollectedAndTheRestIsNamed) {
    const fs::path root = tmp / "src";
    Touch(root / "song.mp3");
    ASSERT_EQ(mkfifo((root / "pipe.mp3").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((root / "pipe.txt").c_str(), 0600), 0);
    fs::create_symlink(root / "song.mp3", tmp / "link.mp3");
    ASSERT_TRUE(organizer.OpenPathList(&sink));

    organizer.AddFolder(root);
    EXPECT_FALSE(organizer.AddFile(root / "pipe.mp3"));
    EXPECT_FALSE(organizer.AddFile(tmp / "link.mp3"));
    EXPECT_TRUE(organizer.AddFile(tmp / "missing.mp3")) << "existence is not checked";

    EXPECT_EQ(Collected(), (std::vector<fs::path>{root / "song.mp3", tmp / "missing.mp3"}));
    EXPECT_EQ(sink.lines, (std::vector<std::wstring>{
                              L"已跳过非普通文件: " + platform::PathToWide(root / "pipe.mp3"),
                              L"已跳过非普通文件: " + platform::PathToWide(root / "pipe.mp3"),
                              L"已跳过符号链接: " + platform::PathToWide(tmp / "link.mp3")}));
}

// Another user, or anyone, who made the user's folder first, as a link or as
// a folder of their own, neither stops the run nor gets to see its file.
TEST_F(PathListPosixTest, LinkAtTheUsersFolderIsNotFollowedAndTheRunGoesOn) {
    const fs::path victim = tmp.MakeFolder("victim");
    fs::create_directory_symlink(victim, UserFolder());
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    EXPECT_TRUE(organizer.AddFile("/m/a.mp3"));
    EXPECT_EQ(Collected(), std::vector<fs::path>{"/m/a.mp3"});
    EXPECT_TRUE(fs::is_empty(victim));
    EXPECT_TRUE(fs::is_symlink(UserFolder()));
    EXPECT_EQ(ListPath().parent_path().parent_path(), tempFolder);
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(PathListPosixTest, AnotherUsersFolderAtTheNameIsLeftAloneAndTheRunGoesOn) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    fs::create_directory(UserFolder());
    ASSERT_EQ(chown(UserFolder().c_str(), 65534, 65534), 0);
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    EXPECT_TRUE(organizer.AddFile("/m/a.mp3"));
    EXPECT_EQ(Collected(), std::vector<fs::path>{"/m/a.mp3"});
    EXPECT_TRUE(fs::is_empty(UserFolder()));
    EXPECT_EQ(ListPath().parent_path().parent_path(), tempFolder);
}

// The file-size limit makes the write fail as a full disk would. Records are
// gathered first; the write that fails marks the list broken, says so once,
// and nothing more is collected.
TEST_F(PathListTest, FailedWriteMarksThePathListUnhealthyAndStopsCollecting) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool first = organizer.AddFile("/x/a.mp3");
    const bool second = organizer.AddFile("/y/b.mp3");
    const bool flushed = organizer.FlushPathList();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_FALSE(flushed);
    EXPECT_FALSE(organizer.IsPathListHealthy());
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].rfind(L"无法写入路径列表文件: ", 0), 0u);
    EXPECT_FALSE(organizer.AddFile("/z/c.mp3"));
    EXPECT_FALSE(organizer.FlushPathList());
    EXPECT_EQ(sink.lines.size(), 1u);
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    EXPECT_TRUE(organizer.IsPathListHealthy());
}

// Listings taken ahead for a run that stopped are of that moment: the next
// run lists every folder afresh. The stop comes when the collection meets a
// link early in the tree, once the threads have had time to list ahead.
TEST_F(PathListTest, ARunAfterAStoppedOneListsEveryFolderAfresh) {
    const fs::path root = tmp / "src";
    constexpr int kLeaves = 240;
    const auto leaf = [&root](int i) {
        return root / ("a" + std::to_string(i % 4)) / ("b" + std::to_string(i % 6)) /
               ("c" + std::to_string(i));
    };
    for (int i = 0; i < kLeaves; ++i) {
        Touch(leaf(i) / "s.mp3");
    }
    // Named to come before every folder of a0.
    fs::create_directory_symlink(root, root / "a0" / "0link");
    struct StopAtTheLink : CLogSink {
        void PostLogLine(const std::wstring&) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            organizer->RequestStop();
        }
        CTrackOrganizer* organizer = nullptr;
    } stopping;
    stopping.organizer = &organizer;
    ReadAheadSettings ahead;
    ahead.depth = 16;
    ahead.threadsAtOnce = true;
    organizer.SetReadAhead(ahead);
    ASSERT_TRUE(organizer.OpenPathList(&stopping));
    organizer.AddFolder(root);
    ASSERT_LT(Collected().size(), static_cast<std::size_t>(kLeaves));

    for (int i = 0; i < kLeaves; ++i) {
        Touch(leaf(i) / "t.mp3");
    }
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFolder(root);
    EXPECT_EQ(Collected().size(), static_cast<std::size_t>(2 * kLeaves));
}

} // namespace
