#include "engine/CJournalledTargetFileSystem.h"
#include "engine/CRealTargetFileSystem.h"
#include "journal/CJournalWriter.h"
#include "journal/JournalContents.h"
#include "platform/FileContent.h"
#include "tests/support/SecondVolume.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Moves that wait to be settled have their intent in the journal from the
// start and their outcome once they are settled: the one that went with the
// stamp and fingerprint of the file in place, the one that could not as
// refused, so that an undo leaves its source alone.
TEST(JournalledWaitingMoves, AreRecordedAsTheyAreSettled) {
    std::string whyNot;
    const std::optional<fs::path> volume = SecondVolume(whyNot);
    if (!volume) {
        GTEST_SKIP() << whyNot;
    }
    TempDir dir;
    TempDir other(*volume);
    const fs::path a = other.WriteFile("a.mp3", "song a");
    const fs::path b = other.WriteFile("b.mp3", "song b");
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "journals");
    CJournalWriter journal;
    JournalHeader header;
    header.target = (dir / "out").native();
    ASSERT_FALSE(journal.Create(dir / "journals", header));
    CRealTargetFileSystem disk(true);
    CJournalledTargetFileSystem moves(disk, journal, nullptr);
    CTargetFileSystem::Folder target = 0;
    ASSERT_FALSE(moves.OpenTarget(dir / "out", target));

    ASSERT_FALSE(moves.MoveInto(a.native(), target, "a.mp3"));
    ASSERT_FALSE(moves.MoveInto(b.native(), target, "b.mp3"));
    EXPECT_EQ(moves.Unsettled(), 2u);
    {
        std::ofstream rewrite(b, std::ios::binary | std::ios::app);
        rewrite << " retagged";
    }
    const std::vector<CTargetFileSystem::SettledMove> settled = moves.Settle();
    EXPECT_EQ(moves.Unsettled(), 0u);
    journal.End();
    ASSERT_FALSE(journal.Finish());

    ASSERT_EQ(settled.size(), 2u);
    EXPECT_FALSE(settled[0].error);
    EXPECT_EQ(settled[1].error, std::errc::device_or_resource_busy);
    std::error_code readError;
    const auto run = ReadJournal(journal.File(), readError);
    ASSERT_TRUE(run) << readError.message();
    std::vector<const JournalEntry*> moved;
    for (const JournalEntry& entry : run->entries) {
        if (entry.action == JournalAction::Move) {
            moved.push_back(&entry);
        }
    }
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0]->state, ActionState::Done);
    EXPECT_EQ(moved[0]->placed, platform::StampOf(dir / "out" / "a.mp3"));
    EXPECT_EQ(moved[0]->fingerprint, ContentFingerprint(dir / "out" / "a.mp3"));
    EXPECT_EQ(moved[1]->state, ActionState::Failed);
    EXPECT_EQ(ReadAll(b), "song b retagged");
    EXPECT_FALSE(fs::exists(dir / "out" / "b.mp3"));
}

} // namespace
