#include "journal/JournalContents.h"
#include "journal/JournalText.h"
#include "platform/FileLock.h"
#include "tests/engine/UndoFixture.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct EarlierMove {
    const char* name;
    bool intent;         // an earlier journal holds an unconfirmed move of the file
    bool sameBytes;      // the destination holds the source's bytes
    bool sameTime;       // and its modification time
    bool finished;       // the run finishes that move
    bool closed = false; // the earlier journal was closed by its writer
    bool held = false;   // its writer still holds it: that run is going on
};

class CutOffMove : public undo::UndoTest, public ::testing::WithParamInterface<EarlierMove> {
protected:
    // The journal of a run killed in the middle of moving source to
    // destination across volumes.
    fs::path WriteEarlierJournal(const fs::path& source, const fs::path& destination, bool closed) {
        std::string bytes = kJournalMagic;
        bytes += "time\t2000-01-01T00:00:00Z\nI\t1\tmove\t";
        journal::AppendPath(bytes, source.native());
        bytes += '\t';
        journal::AppendPath(bytes, destination.native());
        bytes += '\n';
        if (closed) {
            bytes += kJournalClosed;
        }
        fs::create_directories(m_state.JournalFolder());
        const fs::path file = m_state.JournalFolder() / "20000101-000000-01.journal";
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

// Only the journal's evidence, of a run that is gone, and a destination that
// is a true copy, let the run finish the earlier move; otherwise the file
// goes to the fallback folder as always, since a user may keep duplicates on
// purpose. A run that still holds its journal is going on: its move is not
// cut off but under way, and finishing it would race with it.
TEST_P(CutOffMove, IsFinishedOnlyWithTheJournalsEvidence) {
    const std::string content = MakeTaggedMp3("One", "Band", "");
    const fs::path source = m_dir.WriteFile(fs::path("in") / "a.mp3", content);
    const fs::path destination = m_dir.WriteFile(
        m_target / "Band" / "Band - One.mp3",
        GetParam().sameBytes ? content : content.substr(0, content.size() - 1) + "?");
    // Whole seconds, which every system can set exactly.
    const auto time = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(source));
    fs::last_write_time(source, time);
    fs::last_write_time(destination, GetParam().sameTime ? time : time - std::chrono::hours(1));
    platform::CFileLock liveRun;
    if (GetParam().intent) {
        const fs::path journal = WriteEarlierJournal(source, destination, GetParam().closed);
        if (GetParam().held) {
            ASSERT_FALSE(liveRun.Acquire(journal));
        }
    }
    m_page.sources = {{m_dir / "in", true}};
    RunWith(L"Artist", false);
    ASSERT_EQ(m_outcome, SortOutcome::Finished);
    const fs::path fallback = m_target / fs::path(u8"其他") / "a.mp3";
    if (GetParam().finished) {
        EXPECT_FALSE(fs::exists(source));
        EXPECT_FALSE(fs::exists(fallback));
        EXPECT_EQ(ReadAll(destination), content);
        EXPECT_NE(std::find(m_page.log.begin(), m_page.log.end(), Moved(source, m_target / "Band")),
                  m_page.log.end());
    } else {
        EXPECT_EQ(ReadAll(fallback), content);
        EXPECT_TRUE(fs::exists(destination));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutOffMove,
    ::testing::Values(EarlierMove{"Evidence", true, true, true, true},
                      EarlierMove{"NoJournal", false, true, true, false},
                      EarlierMove{"OtherBytes", true, false, true, false},
                      EarlierMove{"OtherTime", true, true, false, false},
                      EarlierMove{"ClosedJournal", true, true, true, false, true},
                      EarlierMove{"JournalOfARunGoingOn", true, true, true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
