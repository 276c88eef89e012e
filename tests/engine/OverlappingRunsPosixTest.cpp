#include "platform/FileSystem.h"
#include "tests/engine/UndoFixture.h"
#include "tests/support/OpenHookPosix.h"
#include "tests/support/SecondVolume.h"
#include "tests/support/SyncHookPosix.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Two runs at once into one target, their sources on another filesystem than
// the target, made deterministic: the second run goes from start to end in
// the very moment at which the first has put its copy of a file in place and
// not yet removed the source. The second run meets the same source, finds
// its planned name taken by that copy and looks for moves of earlier runs to
// finish; the first run's journal then holds an open intent for exactly this
// move. Whatever the second run does, the file must end up whole, once.
class OverlappingRuns : public undo::UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        std::string whyNot;
        const std::optional<fs::path> volume = SecondVolume(whyNot);
        if (!volume) {
            GTEST_SKIP() << whyNot;
        }
        m_other = std::make_unique<TempDir>(*volume);
    }

    // The second run, with an organizer and a run page of its own, and its
    // own temporary folder for its path list.
    void RunSecond(const std::vector<SortSource>& sources, const wchar_t* folderRule = L"Artist") {
        TempDir tmp;
        m_tmpDirEnv.SetPath(tmp.Path());
        CTrackOrganizer organizer;
        m_second.sources = sources;
        ASSERT_TRUE(organizer.OpenPathList(&m_second));
        organizer.SetFolderRule(folderRule);
        organizer.SetRenameRule(L"%Artist - %Title");
        organizer.SetTargetFolder(m_target);
        organizer.SetTagOrder(true);
        m_secondOutcome = SortThreadProc(organizer, m_second);
        organizer.Reset();
        m_tmpDirEnv.SetPath(m_dir.Path());
    }

    std::unique_ptr<TempDir> m_other;
    sortrun::FakeRunPage m_second;
    std::optional<SortOutcome> m_secondOutcome;
};

TEST_F(OverlappingRuns, SecondRunLeavesAFileTheFirstIsMovingAlone) {
    const std::string content = MakeTaggedMp3("One", "Band", "");
    const fs::path in = m_other->Path() / "in";
    const fs::path source = m_other->WriteFile("in/f.mp3", content);
    m_page.sources = {{in, true}};
    bool secondRan = false;
    OnNextFolderSync([&] {
        RunSecond({{in / "d1", true}, {in, true}});
        secondRan = true;
    });

    RunWith(L"Artist", false);

    ASSERT_TRUE(secondRan);
    EXPECT_EQ(m_outcome, SortOutcome::Finished);
    EXPECT_EQ(m_secondOutcome, SortOutcome::Finished);
    const fs::path placed = m_target / "Band" / "Band - One.mp3";
    EXPECT_EQ(ReadAll(placed), content) << "the file is lost";
    EXPECT_FALSE(fs::exists(source));
    EXPECT_FALSE(fs::exists(m_target / fs::path(u8"其他") / "f.mp3")) << "the file is twice";
    EXPECT_NE(std::find(m_page.log.begin(), m_page.log.end(), Moved(source, m_target / "Band")),
              m_page.log.end());
    const std::wstring failed = L"移动文件 \"" + platform::PathToWide(source) + L"\" 失败";
    EXPECT_NE(std::find(m_second.log.begin(), m_second.log.end(), failed), m_second.log.end())
        << "the second run leaves the file alone";
    for (const auto& item : fs::recursive_directory_iterator(m_target)) {
        EXPECT_FALSE(item.path().filename().string().starts_with(".tunebrisk-")) << item.path();
    }
}

// The first run finds its planned name taken by another file and opens the
// source to move it to "其他"; in that moment the second run, whose rules
// place the file elsewhere, moves it whole and removes the source. The first
// run's claim on the file it opened then meets no other claim: the file has
// no name left, and it must not be copied a second time.
TEST_F(OverlappingRuns, AFileMovedByTheOtherRunAfterItWasOpenedIsNotCopiedAgain) {
    const std::string content = MakeTaggedMp3("One", "Band", "Album");
    const fs::path in = m_other->Path() / "in";
    const fs::path source = m_other->WriteFile("in/f.mp3", content);
    const fs::path decoy = m_dir.WriteFile(m_target / "Band" / "Band - One.mp3", "another song");
    m_page.sources = {{in, true}};
    bool secondRan = false;
    // The first run opens the source twice: for the move to its planned
    // place, which finds the name taken, then for the move to "其他".
    std::function<void()> whenOpened;
    int opens = 0;
    whenOpened = [&] {
        if (++opens < 2) {
            AfterNextOpenOf("f.mp3", whenOpened);
            return;
        }
        RunSecond({{in, true}}, L"Album");
        secondRan = true;
    };
    AfterNextOpenOf("f.mp3", whenOpened);
    RunWith(L"Artist", false);
    AfterNextOpenOf("", nullptr);
    ASSERT_TRUE(secondRan);
    EXPECT_EQ(ReadAll(decoy), "another song");
    EXPECT_FALSE(fs::exists(source));
    int copies = 0;
    for (const auto& item : fs::recursive_directory_iterator(m_target)) {
        EXPECT_FALSE(item.path().filename().string().starts_with(".tunebrisk-")) << item.path();
        if (item.is_regular_file() && item.path() != decoy) {
            EXPECT_EQ(ReadAll(item.path()), content) << item.path();
            ++copies;
        }
    }
    EXPECT_EQ(copies, 1) << "the file is there once";
}

} // namespace
