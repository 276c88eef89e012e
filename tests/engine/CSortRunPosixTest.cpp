#include "platform/FileLockPosix.h"
#include "platform/UniqueFdPosix.h"
#include "tests/engine/SortRunFixture.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using sortrun::SortRunTest;

// A pipe named like a music file once made the run wait forever for a
// writer, before anything was moved.
TEST_F(SortRunTest, PipeNamedLikeMusicNeverHoldsTheRunUp) {
    const fs::path in = MakeSmallTree();
    ASSERT_EQ(mkfifo((in / "stuck.mp3").c_str(), 0600), 0);
    m_page.sources = {{in, true}, {in / "stuck.mp3", false}};
    Run();
    EXPECT_EQ(m_outcome, SortOutcome::Finished);
    EXPECT_EQ(m_page.log.at(0), L"开始整理指定文件");
    EXPECT_EQ(std::count(m_page.log.begin(), m_page.log.end(),
                         L"已跳过非普通文件: " + platform::PathToWide(in / "stuck.mp3")),
              2);
    EXPECT_NE(std::find(m_page.log.begin(), m_page.log.end(), L"音乐文件数:4"), m_page.log.end());
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - One.mp3"));
    EXPECT_TRUE(fs::exists(in / "stuck.mp3"));
}

TEST_F(SortRunTest, FailedPathListStopsTheRun) {
    // No folder can be made in the process file system, not even by root.
    if (!fs::is_directory("/proc/self")) {
        GTEST_SKIP() << "no process file system to point the temporary folder at";
    }
    m_tmpDirEnv.Set("/proc");
    const fs::path in = MakeSmallTree();
    m_page.sources = {{in, true}};
    EXPECT_FALSE(m_organizer.OpenPathList(&m_page));
    m_organizer.SetTargetFolder(m_target);
    EXPECT_EQ(SortThreadProc(m_organizer, m_page), SortOutcome::PathListFailed);
    ASSERT_FALSE(m_page.log.empty());
    EXPECT_EQ(m_page.log.back(), L"路径列表文件出错，整理已中止");
    EXPECT_EQ(m_page.doneCount, 1);
    EXPECT_EQ(m_page.questions, 0);
    EXPECT_TRUE(fs::exists(in / "a.mp3"));
    EXPECT_FALSE(fs::exists(m_target));
}

// A run killed while it copied a file across filesystems leaves a hidden
// copy in the target. The next run into the target removes it at once, since
// no run holds it any more, but never the copy of a run that is going on.
TEST_F(SortRunTest, NextRunRemovesCopiesOfRunsThatAreGoneAtOnce) {
    const fs::path in = MakeSmallTree();
    const fs::path left = m_dir.WriteFile(m_target / "Band" / ".tunebrisk-gone01.part", "left");
    const fs::path held = m_dir.WriteFile(m_target / ".tunebrisk-held01.part", "being copied");
    const platform::UniqueFd liveRun(open(held.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(platform::LockForWriting(liveRun.Get()));
    m_page.sources = {{in, true}};

    Run();

    EXPECT_EQ(m_outcome, SortOutcome::Finished);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(ReadAll(held), "being copied");
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - One.mp3"));
}

} // namespace
