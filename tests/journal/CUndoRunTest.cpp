#include "journal/CJournalWriter.h"
#include "journal/JournalText.h"
#include "platform/FileLock.h"
#include "tests/engine/UndoFixture.h"
#include "tests/support/SecondVolume.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

using undo::Snapshot;
using undo::UndoTest;

struct RoundTrip {
    const char* name;
    const wchar_t* folderRule;
    bool removeSources;
};

class UndoRoundTrip : public UndoTest, public ::testing::WithParamInterface<RoundTrip> {};

// Every file back in its place with its bytes, every source folder there
// again, and nothing left of the target the run made.
TEST_P(UndoRoundTrip, RestoresTheExactTree) {
    const fs::path in = MakeMixedTree(m_dir.Path());
    m_page.sources = {{in, true}};
    const undo::Tree before = Snapshot({in, m_target});
    RunWith(GetParam().folderRule, GetParam().removeSources);
    ASSERT_EQ(m_outcome, SortOutcome::Finished);
    ASSERT_TRUE(fs::exists(m_target / fs::path(u8"其他") / "same.mp3"))
        << "a collision into the fallback";
    ASSERT_NE(Snapshot({in, m_target}), before);
    EXPECT_EQ(LastRun().MovedCount(), 5);

    const auto actions = static_cast<std::int32_t>(LastRun().entries.size());
    EXPECT_EQ(Undo(), UndoOutcome::Complete);
    EXPECT_EQ(m_filesBack, 5);
    EXPECT_EQ(m_filesStayed, 0);
    EXPECT_EQ(Snapshot({in, m_target}), before);
    EXPECT_TRUE(LastRun().IsUndone());
    // Its progress rises from nothing to every action of the journal.
    ASSERT_FALSE(m_undoProgress.empty());
    EXPECT_EQ(m_undoProgress.front(), std::make_pair(0, actions));
    EXPECT_EQ(m_undoProgress.back(), std::make_pair(actions, actions));
    EXPECT_TRUE(std::is_sorted(m_undoProgress.begin(), m_undoProgress.end()));

    // A second undo finds nothing to do and changes nothing.
    EXPECT_EQ(Undo(), UndoOutcome::AlreadyUndone);
    EXPECT_EQ(Snapshot({in, m_target}), before);
}

INSTANTIATE_TEST_SUITE_P(Runs, UndoRoundTrip,
                         ::testing::Values(RoundTrip{"OneLevel", L"Artist", false},
                                           RoundTrip{"TwoLevels", L"Artist|Album", false},
                                           RoundTrip{"RemovedSourceFolders", L"Artist", true},
                                           RoundTrip{"TwoLevelsRemovedSourceFolders",
                                                     L"Artist|Album", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UndoTest, DryRunChangesNothingAndWritesNothing) {
    const fs::path in = MakeMixedTree(m_dir.Path());
    m_page.sources = {{in, true}};
    RunWith(L"Artist", true);
    const undo::Tree sorted = Snapshot({in, m_target});
    const std::string journal = ReadAll(Journals().front());
    EXPECT_EQ(Undo(true), UndoOutcome::Complete);
    EXPECT_TRUE(m_undoLog.Has(L"（试运行）"));
    EXPECT_EQ(Snapshot({in, m_target}), sorted);
    EXPECT_EQ(ReadAll(Journals().front()), journal);
    EXPECT_EQ(Undo(), UndoOutcome::Complete);
}

// A run holds its journal for as long as it goes on: an undo then would
// take back moves while more are made, and finish none of them reliably. It
// refuses, with a line that says why, and changes nothing; once the run is
// over, the undo goes through.
TEST_F(UndoTest, RunStillGoingOnIsRefused) {
    const fs::path in = MakeMixedTree(m_dir.Path());
    m_page.sources = {{in, true}};
    const undo::Tree before = Snapshot({in, m_target});
    RunWith(L"Artist", true);
    const undo::Tree sorted = Snapshot({in, m_target});
    const std::string journal = ReadAll(Journals().front());
    {
        platform::CFileLock run;
        ASSERT_FALSE(run.Acquire(Journals().front()));
        for (const bool dryRun : {true, false}) {
            SCOPED_TRACE(dryRun ? "dry run" : "undo");
            EXPECT_EQ(Undo(dryRun), UndoOutcome::RunGoingOn);
            EXPECT_TRUE(m_undoLog.Has(L"整理仍在进行，无法撤销"));
            EXPECT_EQ(m_filesBack, 0);
            EXPECT_EQ(Snapshot({in, m_target}), sorted);
            EXPECT_EQ(ReadAll(Journals().front()), journal);
        }
    }
    EXPECT_EQ(Undo(), UndoOutcome::Complete);
    EXPECT_EQ(Snapshot({in, m_target}), before);
}

struct KilledAfterMakingFolder {
    const char* name;
    bool absentRecorded; // the journal says nothing stood there before
    bool keepsAFile;     // something was put into the folder since
    bool removed;
};

class FolderOfAKilledRun : public UndoTest,
                           public ::testing::WithParamInterface<KilledAfterMakingFolder> {};

// A run killed right after making its target folder, before it could write
// that it made it. The folder is the run's when the journal says it was not
// there before; the undo then removes it when it is empty. Without that
// record (a journal of an earlier version), a folder whose parent the run
// did not make may be the user's and stays.
TEST_P(FolderOfAKilledRun, GoesWhenItWasAbsentBeforeAndIsEmpty) {
    {
        CJournalWriter killed;
        JournalHeader header;
        header.target = m_target.native();
        fs::create_directories(m_state.JournalFolder());
        ASSERT_FALSE(killed.Create(m_state.JournalFolder(), header));
        ASSERT_TRUE(killed.FolderIntent(m_target.native(), GetParam().absentRecorded));
        fs::create_directory(m_target);
    }
    if (GetParam().keepsAFile) {
        m_dir.WriteFile(m_target / "mine.txt", "mine");
    }
    EXPECT_EQ(Undo(), GetParam().keepsAFile && GetParam().absentRecorded ? UndoOutcome::Partial
                                                                         : UndoOutcome::Complete);
    EXPECT_EQ(fs::exists(m_target), !GetParam().removed);
    if (GetParam().keepsAFile) {
        EXPECT_EQ(ReadAll(m_target / "mine.txt"), "mine");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Journals, FolderOfAKilledRun,
    ::testing::Values(KilledAfterMakingFolder{"Absent", true, false, true},
                      KilledAfterMakingFolder{"AbsentNotEmpty", true, true, false},
                      KilledAfterMakingFolder{"EarlierVersion", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UndoTest, RunAcrossVolumesComesBackWhole) {
    std::string whyNot;
    const std::optional<fs::path> volume = SecondVolume(whyNot);
    if (!volume) {
        GTEST_SKIP() << whyNot;
    }
    TempDir other(*volume);
    const fs::path in = MakeMixedTree(other.Path());
    m_page.sources = {{in, true}};
    const undo::Tree before = Snapshot({in, m_target});
    RunWith(L"Artist|Album", true);
    ASSERT_EQ(m_outcome, SortOutcome::Finished);
    ASSERT_FALSE(fs::exists(in / "cd1")) << "an emptied source folder was removed";
    EXPECT_EQ(Undo(), UndoOutcome::Complete);
    EXPECT_EQ(Snapshot({in, m_target}), before);
}

// What the user did to the sorted files decides which go back: a changed
// file, one moved away and one whose old place is taken stay, with a line
// each; the others go back. Once the place is free again, a later undo
// takes that file back too.
TEST_F(UndoTest, FilesTheUserChangedOrMovedStay) {
    const fs::path in = MakeMixedTree(m_dir.Path());
    m_page.sources = {{in, true}};
    RunWith(L"Artist", false);
    const fs::path changed = m_target / "Band" / "Band - One.mp3";
    const fs::path movedAway = m_target / "Band" / "Band - Two.mp3";
    const fs::path blocked = m_target / "Solo" / "Solo - Three.mp3";
    std::ofstream(changed, std::ios::binary | std::ios::app) << "edited";
    fs::rename(movedAway, m_dir / "kept.mp3");
    m_dir.WriteFile(in / "cd1" / "deep" / "c.mp3", "a new file at the old place");

    EXPECT_EQ(Undo(), UndoOutcome::Partial);
    EXPECT_EQ(m_filesBack, 2);
    EXPECT_TRUE(m_undoLog.Has(L"文件在整理后被改动过"));
    EXPECT_TRUE(m_undoLog.Has(L"文件已不在整理后的位置"));
    EXPECT_TRUE(m_undoLog.Has(L"原位置已被占用"));
    EXPECT_TRUE(fs::exists(changed));
    EXPECT_TRUE(fs::exists(m_dir / "kept.mp3"));
    EXPECT_TRUE(fs::exists(blocked));
    EXPECT_EQ(ReadAll(in / "cd1" / "deep" / "c.mp3"), "a new file at the old place");
    EXPECT_TRUE(fs::exists(in / "cd2" / "same.mp3"));
    EXPECT_TRUE(fs::exists(in / "cd2" / "d.mp3"));
    EXPECT_FALSE(LastRun().IsUndone());

    fs::remove(in / "cd1" / "deep" / "c.mp3");
    EXPECT_EQ(Undo(), UndoOutcome::Partial);
    EXPECT_EQ(m_filesBack, 1);
    EXPECT_EQ(ReadAll(in / "cd1" / "deep" / "c.mp3"), MakeTaggedMp3("Three", "Solo", "Alone"));
    EXPECT_TRUE(fs::exists(changed)) << "a changed file never goes back";
}

// Only the folders the run removed are made again; one the user removed
// later keeps its files out, and the undo says so.
TEST_F(UndoTest, FilesWhoseFolderTheUserRemovedStay) {
    const fs::path in = MakeMixedTree(m_dir.Path());
    m_page.sources = {{in, true}};
    RunWith(L"Artist", false);
    ASSERT_TRUE(fs::remove(in / "cd2"));
    EXPECT_EQ(Undo(), UndoOutcome::Partial);
    EXPECT_EQ(m_filesBack, 3);
    EXPECT_TRUE(m_undoLog.Has(L"原文件夹已不存在"));
    EXPECT_FALSE(fs::exists(in / "cd2"));
    EXPECT_TRUE(fs::exists(m_target / fs::path(u8"其他") / "same.mp3"));
    EXPECT_TRUE(fs::exists(in / "a.mp3"));
}

struct CutOff {
    const char* name;
    bool movedBack; // the undo was killed after its move, or before it
};

class ResumedUndo : public UndoTest, public ::testing::WithParamInterface<CutOff> {};

// An undo killed right after announcing a step, before or after carrying it
// out, is finished by the next undo without a step done twice.
TEST_P(ResumedUndo, FinishesWhatTheKilledUndoBegan) {
    const fs::path in = MakeMixedTree(m_dir.Path());
    m_page.sources = {{in, true}};
    const undo::Tree before = Snapshot({in, m_target});
    RunWith(L"Artist", true);
    JournalContents run = LastRun();
    const auto move = std::find_if(run.entries.rbegin(), run.entries.rend(), [](const auto& e) {
        return e.action == JournalAction::Move && e.state == ActionState::Done;
    });
    ASSERT_NE(move, run.entries.rend());
    // The killed undo had made the removed source folders again already:
    // they come before any file goes back.
    fs::create_directories(fs::path(move->path).parent_path());
    if (GetParam().movedBack) {
        fs::rename(fs::path(move->destination), fs::path(move->path));
    }
    {
        std::ofstream out(run.file, std::ios::binary | std::ios::app);
        out << "UI\t" << move->id << "\n";
    }
    EXPECT_EQ(Undo(), UndoOutcome::Complete);
    EXPECT_EQ(m_filesBack, 5);
    EXPECT_EQ(Snapshot({in, m_target}), before);
}

INSTANTIATE_TEST_SUITE_P(Kills, ResumedUndo,
                         ::testing::Values(CutOff{"AfterItsMove", true},
                                           CutOff{"BeforeItsMove", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run killed between announcing a move and confirming it: the journal
// says only that the move was meant. Whether it happened or not, the undo
// brings the tree back.
TEST_F(UndoTest, UnconfirmedMoveOfAKilledRunIsTakenBackOrLeft) {
    const fs::path in = MakeMixedTree(m_dir.Path());
    m_page.sources = {{in, true}};
    const undo::Tree before = Snapshot({in, m_target});
    RunWith(L"Artist", false);
    // Cut the journal right after the last move's intent.
    const fs::path file = Journals().front();
    std::string bytes = ReadAll(file);
    const std::size_t intent = bytes.rfind("\tmove\t");
    ASSERT_NE(intent, std::string::npos);
    bytes.resize(bytes.find('\n', intent) + 1);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(LastRun().ended);
    EXPECT_FALSE(IsJournalClosed(file));

    EXPECT_EQ(Undo(), UndoOutcome::Complete);
    EXPECT_EQ(Snapshot({in, m_target}), before);
}

} // namespace
