#include "journal/CJournalWriter.h"
#include "tests/engine/UndoFixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using undo::UndoTest;

// Names that are not valid UTF-8 pass through the journal as their own
// bytes: every file goes back under the very name it had.
TEST_F(UndoTest, NamesThatAreNotUtf8ComeBackExactly) {
    const fs::path in = m_dir / "in\xE9";
    m_dir.WriteFile(in / "\xFF\xFE.mp3", MakeTaggedMp3("One", "Band", ""));
    m_dir.WriteFile(in / "sub\x80" / "tab\there.mp3", MakeTaggedMp3("Two", "Band", ""));
    m_dir.WriteFile(in / "sub\x80" / "back\\slash.mp3", MakeTaggedMp3("One", "Band", "2"));
    m_page.sources = {{in, true}};
    const undo::Tree before = undo::Snapshot({in, m_target});
    RunWith(L"Artist", true);
    ASSERT_EQ(m_outcome, SortOutcome::Finished);
    ASSERT_FALSE(fs::exists(in)) << "every file moved and the folders removed";
    EXPECT_EQ(Undo(), UndoOutcome::Complete);
    EXPECT_EQ(m_filesBack, 3);
    EXPECT_EQ(undo::Snapshot({in, m_target}), before);
}

// A run killed while it copied a file into a folder it made: the hidden
// copy is no run's any more and goes at once (on Windows only once it is
// old), and with it the folder.
TEST_F(UndoTest, CopyOfARunKilledWhileCopyingGoesWithItsFolder) {
    const fs::path source = m_dir.WriteFile("in/a.mp3", "the song");
    {
        CJournalWriter killed;
        JournalHeader header;
        header.target = m_target.native();
        fs::create_directories(m_state.JournalFolder());
        ASSERT_FALSE(killed.Create(m_state.JournalFolder(), header));
        const auto made = killed.FolderIntent(m_target.native(), true);
        ASSERT_TRUE(made);
        fs::create_directory(m_target);
        killed.FolderDone(*made, true);
        ASSERT_TRUE(killed.MoveIntent(source.native(), (m_target / "a.mp3").native()));
        m_dir.WriteFile(m_target / ".tunebrisk-cut001.part", "the s");
    }
    EXPECT_EQ(Undo(), UndoOutcome::Complete);
    EXPECT_FALSE(fs::exists(m_target));
    EXPECT_EQ(ReadAll(source), "the song");
}

} // namespace
