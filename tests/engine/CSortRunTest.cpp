/*
 * Runs whole sorts against a fake page and checks what the page was told, such as log lines,
 * progress and questions, together with what the run left on disk. A test fills m_page.sources,
 * calls Run from the shared fixture and then reads m_page and m_outcome; the dry run test sets the
 * organizer up itself and calls DryRunThreadProc. The stop tests hang hooks into the page that
 * call RequestStop at a chosen moment of the run.
 */
#include "engine/CLogSink.h"
#include "engine/CSortRunHost.h"
#include "engine/CTrackOrganizer.h"
#include "engine/DryRun.h"
#include "engine/SortThreadProc.h"
#include "journal/JournalFolder.h"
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
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using sortrun::FakeRunPage;
using sortrun::SortRunTest;

TEST_F(SortRunTest, CompleteLogOfARunOnASmallTree) {
    const fs::path in = MakeSmallTree();
    m_page.sources = {{in, true}};
    Run();
    // Nine lines are fixed, and each moved file adds one before the two closing lines. d.mp3 is
    // counted among the 4 music files but has no tags, so it gets no line and stays where it is.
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

// The host hears how far the run is, from nothing collected to every file
// dealt with, and which journal takes the run back.
TEST_F(SortRunTest, ReportsItsProgressAndTheJournalThatTakesItBack) {
    const fs::path in = MakeSmallTree();
    m_dir.WriteFile("more/e.mp3", MakeTaggedMp3("Four", "Solo", ""));
    m_page.sources = {{in, true}, {m_dir / "more", true}};
    Run();
    using Step = std::pair<std::int32_t, std::int32_t>;
    // Each pair is files dealt with, then files found. The total grows by row, 4 from the first
    // and 1 from the second; after the untagged file, the last four steps are the four moves.
    const std::vector<Step> expected = {
        {0, 0}, {0, 4}, {0, 5}, // collecting, row by row
        {1, 5},                 // planned: the untagged file needs nothing more
        {2, 5}, {3, 5}, {4, 5}, {5, 5},
    };
    EXPECT_EQ(m_page.progress, expected);
    EXPECT_EQ(m_page.undoable, ListJournals(m_state.JournalFolder()));
    // Two empty lists would be equal as well, so the count is checked too.
    EXPECT_EQ(m_page.undoable.size(), 1u);
}

// A dry run shows the planned places in the console's form, through the
// log sink, and leaves the disk and the journal folder as they were.
TEST_F(SortRunTest, DryRunShowsThePlannedPlacesAndChangesNothing) {
    const fs::path in = MakeSmallTree();
    m_page.sources = {{in, true}};
    ASSERT_TRUE(m_organizer.OpenPathList(&m_page));
    m_organizer.SetFolderRule(L"Artist");
    m_organizer.SetRenameRule(L"%Artist - %Title");
    m_organizer.SetTargetFolder(m_target);
    m_organizer.SetTagOrder(true);
    EXPECT_EQ(DryRunThreadProc(m_organizer, m_page), SortOutcome::Finished);
    auto planned = [&](const char* name, const fs::path& destination) {
        return L"\"" + platform::PathToWide(in / name) + L"\" -> \"" +
               platform::PathToWide(m_target / destination) + L"\"";
    };
    const std::vector<std::wstring> expected = {
        planned("a.mp3", fs::path("Band") / "Band - One.mp3"),
        planned("b.mp3", fs::path("Band") / "Band - Two.mp3"),
        planned("c.mp3", fs::path("Solo") / "Solo - Three.mp3"),
    };
    // Comparing the whole log also shows that a dry run posts no start, count or closing lines,
    // and no line for the untagged d.mp3.
    EXPECT_EQ(m_page.log, expected);
    EXPECT_EQ(m_page.doneCount, 1);
    EXPECT_EQ(m_page.questions, 0);
    ASSERT_FALSE(m_page.progress.empty());
    EXPECT_EQ(m_page.progress.back(), std::make_pair(4, 4));
    EXPECT_TRUE(m_page.undoable.empty());
    EXPECT_FALSE(fs::exists(m_target));
    EXPECT_TRUE(fs::exists(in / "a.mp3"));
    EXPECT_TRUE(ListJournals(m_state.JournalFolder()).empty());
}

// After a yes, a folder row goes together with its emptied subfolder. The row for b.mp3 names a
// file, so loose stays although it is empty now.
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
    // The nine fixed lines remain when there is nothing to move.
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
    // Index 7 is where the moves begin. With tracks of the first run still in the list, the count
    // above and the closing line below would not match.
    EXPECT_EQ(m_page.log.at(7), Moved(more, m_target / "Band"));
    EXPECT_EQ(m_page.log.at(8), L"整理完毕");
}

// Each place a stop can arrive: while collecting, while the question is
// open, while folders are being removed. The run ends with its line, and
// from the stop on never waits for its host again.
struct StopCase {
    const char* name;
    // The test looks at this flag first, then at duringQuestion; with both false the stop comes
    // while folders are being removed.
    bool duringCollecting;
    bool duringQuestion;
    // A yes is needed to reach the removal, where the sources are asked for again.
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
        // The page is asked for its sources while collecting and again while removing. Requiring
        // that the question has been put picks the second time.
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
    // Files are moved before the question is asked, so a.mp3 is still there only when the stop
    // came during collecting.
    EXPECT_EQ(fs::exists(in / "a.mp3"), c.duringCollecting);
    EXPECT_TRUE(fs::exists(in / "d.mp3"));
}

INSTANTIATE_TEST_SUITE_P(Moments, SortRunStopTest,
                         ::testing::Values(StopCase{"Collecting", true, false, true},
                                           StopCase{"Question", false, true, true},
                                           StopCase{"Removing", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
