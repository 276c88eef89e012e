#include "engine/CLogSink.h"
#include "engine/CSortRunHost.h"
#include "engine/CTrackOrganizer.h"
#include "engine/SortThreadProc.h"
#include "platform/PathText.h"
#include "tests/engine/SortRunFixture.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using sortrun::FakeRunPage;
using sortrun::SortRunTest;

TEST_F(SortRunTest, CompleteLogOfARunOnASmallTree) {
    const fs::path in = MakeSmallTree();
    m_page.sources = {{in, true}};
    Run();
    const std::vector<std::wstring> expected = {
        L"开始整理指定文件",
        L"正在读取所有文件",
        L"读取所有文件完毕",
        L"音乐文件数:4",
        L"正在制作音乐信息链表。。。",
        L"制作完毕",
        L"开始整理。。。",
        Moved(in / "a.mp3", m_target / "Band"),
        Moved(in / "b.mp3", m_target / "Band"),
        Moved(in / "c.mp3", m_target / "Solo"),
        L"整理完毕",
        L"谢谢您使用Tunebrisk 0.2 ^_^",
    };
    EXPECT_EQ(m_page.log, expected);
    EXPECT_EQ(m_outcome, SortOutcome::Finished);
    EXPECT_EQ(m_page.questions, 1);
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - One.mp3"));
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - Two.mp3"));
    EXPECT_TRUE(fs::exists(m_target / "Solo" / "Solo - Three.mp3"));
    EXPECT_TRUE(fs::exists(in / "d.mp3"));
    EXPECT_TRUE(fs::exists(in / "notes.txt"));
}

TEST_F(SortRunTest, YesRemovesEmptiedFolderRowsOnly) {
    m_dir.WriteFile("in/sub/a.mp3", MakeTaggedMp3("One", "Band", ""));
    const fs::path file = m_dir.WriteFile("loose/b.mp3", MakeTaggedMp3("Two", "Band", ""));
    m_page.sources = {{m_dir / "in", true}, {file, false}};
    m_page.answer = true;
    Run();
    EXPECT_FALSE(fs::exists(m_dir / "in"));
    EXPECT_TRUE(fs::is_directory(m_dir / "loose"));
}

TEST_F(SortRunTest, NoLeavesSourceFoldersAndEmptyRunStillAsks) {
    m_dir.MakeFolder("in/empty");
    m_page.sources = {{m_dir / "in", true}};
    Run();
    EXPECT_EQ(m_page.questions, 1);
    EXPECT_TRUE(fs::is_directory(m_dir / "in" / "empty"));
    EXPECT_EQ(m_page.log.at(3), L"音乐文件数:0");
    EXPECT_EQ(m_page.log.size(), 9u);
}

TEST_F(SortRunTest, SecondRunStartsFromAnEmptyTrackList) {
    const fs::path in = MakeSmallTree();
    m_page.sources = {{in, true}};
    Run();
    m_page.log.clear();
    m_page.doneCount = 0;
    const fs::path more = m_dir.WriteFile("more/e.mp3", MakeTaggedMp3("Four", "Band", ""));
    m_page.sources = {{more, false}};
    Run();
    EXPECT_EQ(m_page.log.at(3), L"音乐文件数:1");
    EXPECT_EQ(m_page.log.at(7), Moved(more, m_target / "Band"));
    EXPECT_EQ(m_page.log.at(8), L"整理完毕");
}

// Each place a stop can arrive: while collecting, while the question is
// open, while folders are being removed. The run ends with its line, and
// from the stop on never waits for its host again.
struct StopCase {
    const char* name;
    bool duringCollecting;
    bool duringQuestion;
    bool answer;
};

[[maybe_unused]] void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class SortRunStopTest : public SortRunTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(SortRunStopTest, EndsWithALineAndNoFurtherWait) {
    const StopCase& c = GetParam();
    const fs::path in = MakeSmallTree();
    m_page.sources = {{in, true}, {in, true}};
    m_page.answer = c.answer;
    m_page.isStopped = [this] { return m_organizer.IsStopRequested(); };
    if (c.duringCollecting) {
        m_page.onGetSource = [this] { m_organizer.RequestStop(); };
    } else if (c.duringQuestion) {
        m_page.onAsk = [this] { m_organizer.RequestStop(); };
    } else {
        m_page.onGetSource = [this] {
            if (m_page.questions > 0) {
                m_organizer.RequestStop();
            }
        };
    }
    Run();
    EXPECT_EQ(m_outcome, SortOutcome::Stopped);
    EXPECT_EQ(m_page.log.back(), L"整理已中止");
    EXPECT_EQ(m_page.waitsAfterStop, 0);
    EXPECT_EQ(m_page.questions, c.duringCollecting ? 0 : 1);
    EXPECT_EQ(fs::exists(in / "a.mp3"), c.duringCollecting);
    EXPECT_TRUE(fs::exists(in / "d.mp3"));
}

INSTANTIATE_TEST_SUITE_P(Moments, SortRunStopTest,
                         ::testing::Values(StopCase{"Collecting", true, false, true},
                                           StopCase{"Question", false, true, true},
                                           StopCase{"Removing", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
