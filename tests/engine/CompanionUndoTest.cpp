#include "engine/CSimulatedTargetFileSystem.h"
#include "platform/FileOverwrite.h"
#include "tests/engine/CompanionFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

using companions::CompanionRunTest;
namespace fs = std::filesystem;

// The dry run names every move the real run then makes, the companions'
// and the updated cue sheet included, and changes nothing itself.
TEST_F(CompanionRunTest, DryRunShowsWhatTheRunDoes) {
    MakeAlbum(m_dir / "in" / "First", "Band", "First");
    m_page.sources = {{m_dir / "in", true}};
    const undo::Tree before = undo::Snapshot({m_dir / "in", m_target});

    ASSERT_TRUE(m_organizer.OpenPathList(&m_page));
    m_organizer.SetFolderRule(L"Artist|Album");
    m_organizer.SetRenameRule(L"%Artist - %Title");
    m_organizer.SetTargetFolder(m_target);
    m_organizer.SetCompanions(true);
    CollectSources(m_organizer, m_page);
    m_organizer.BuildTrackList();
    CSimulatedTargetFileSystem simulated;
    std::set<fs::path> dryDestinations;
    std::vector<std::wstring> dryLines;
    m_organizer.MoveTracks(
        simulated,
        [&](const TrackEntry&, const MoveOutcome& outcome) {
            dryDestinations.insert(fs::path(outcome.destination));
        },
        [&](const CompanionOutcome& outcome) {
            dryLines.push_back(FormatCompanionDryLine(outcome));
            if (outcome.event == CompanionEvent::Moved) {
                dryDestinations.insert(fs::path(outcome.destination));
            }
        },
        true);
    m_organizer.Reset();
    EXPECT_EQ(undo::Snapshot({m_dir / "in", m_target}), before) << "the dry run changed files";
    EXPECT_EQ(dryDestinations.size(), 9u) << "2 songs, 2 lyrics, 2 covers, scans, log, cue";
    EXPECT_NE(std::find(dryLines.begin(), dryLines.end(),
                        L"更新附属文件 " + Quoted(m_target / "Band" / "First" / "album.cue") +
                            L" 中的文件名 成功"),
              dryLines.end());

    RunCompanions(L"Artist|Album", false);
    std::set<fs::path> placed;
    for (const auto& item : fs::directory_iterator(m_target / "Band" / "First")) {
        placed.insert(item.path());
    }
    EXPECT_EQ(placed, dryDestinations);
}

// The undo takes the whole run back to the byte: the songs, the lyrics under
// their old names, the covers, the scans folder, the removed source folders
// and the cue sheet with the names it had.
TEST_F(CompanionRunTest, UndoRestoresEveryByte) {
    MakeAlbum(m_dir / "in" / "First", "Band", "First");
    MakeAlbum(m_dir / "in" / "Second", "Band", "Second");
    m_page.sources = {{m_dir / "in", true}};
    const undo::Tree before = undo::Snapshot({m_dir / "in", m_target});
    RunCompanions(L"Artist|Album", true);
    ASSERT_FALSE(fs::exists(m_dir / "in"));
    EXPECT_EQ(LastRun().MovedCount(), 4) << "the songs alone count as moved files";
    EXPECT_EQ(Undo(), UndoOutcome::Complete);
    EXPECT_EQ(undo::Snapshot({m_dir / "in", m_target}), before);
    EXPECT_TRUE(m_undoLog.Has(L"还原附属文件 "));
    EXPECT_TRUE(m_undoLog.Has(L"移回附属文件 "));
}

// A cue sheet changed after the run keeps its changes: it stays where it is,
// with a line, and so does the move that brought it.
TEST_F(CompanionRunTest, UndoKeepsACueSheetChangedSince) {
    MakeAlbum(m_dir / "in" / "First", "Band", "First");
    m_page.sources = {{m_dir / "in", true}};
    RunCompanions(L"Artist|Album", false);
    const fs::path cue = m_target / "Band" / "First" / "album.cue";
    std::ofstream(cue, std::ios::app) << "REM mine\r\n";
    const std::string edited = ReadAll(cue);
    EXPECT_EQ(Undo(), UndoOutcome::Partial);
    EXPECT_EQ(ReadAll(cue), edited);
    EXPECT_TRUE(m_undoLog.Has(L"保留文件 " + Quoted(cue)));
    EXPECT_TRUE(fs::exists(m_dir / "in" / "First" / "cover.jpg"));
}

// A run killed in the middle of its companions: the journal ends right after
// an intent, and the cue sheet, the last companion to go, holds what it held
// at that moment: its old bytes, part of the new ones, or all of them. The
// undo brings every byte back.
struct Cut {
    const char* name;
    const char* kind;    // the intent the journal is cut after
    const char* content; // "old", "part" or "new": the cue sheet at the kill
};

class KilledAmongCompanions : public CompanionRunTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(KilledAmongCompanions, UndoBringsEverythingBack) {
    const fs::path album = MakeAlbum(m_dir / "in" / "First", "Band", "First");
    // The cut must fall after the last thing the run did on the disk, or the
    // disk would show steps a killed run never took: only the cue sheet and
    // the lyrics stay, so that the cue sheet is the last companion to go
    // whatever order the folder lists in.
    for (const char* later : {"cover.jpg", "folder.jpg", "rip.log", "Scans"}) {
        fs::remove_all(album / later);
    }
    m_page.sources = {{m_dir / "in", true}};
    const undo::Tree before = undo::Snapshot({m_dir / "in", m_target});
    RunCompanions(L"Artist|Album", false);
    const JournalContents run = LastRun();
    const auto rewrite = std::find_if(run.entries.begin(), run.entries.end(), [](const auto& e) {
        return e.action == JournalAction::Rewrite;
    });
    ASSERT_NE(rewrite, run.entries.end());
    ASSERT_TRUE(rewrite->before);

    const fs::path file = Journals().front();
    std::string bytes = ReadAll(file);
    const std::size_t intent = bytes.rfind(std::string("\t") + GetParam().kind + "\t");
    ASSERT_NE(intent, std::string::npos);
    bytes.resize(bytes.find('\n', intent) + 1);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    const fs::path cue = m_target / "Band" / "First" / "album.cue";
    const std::string content = GetParam().content;
    if (content == "old") {
        ASSERT_FALSE(platform::OverwriteFile(cue, rewrite->oldBytes, rewrite->before->modified));
    } else if (content == "part") {
        ASSERT_FALSE(platform::OverwriteFile(cue, ReadAll(cue).substr(0, 20)));
    }
    EXPECT_FALSE(LastRun().ended);
    EXPECT_EQ(Undo(), UndoOutcome::Complete);
    EXPECT_EQ(undo::Snapshot({m_dir / "in", m_target}), before);
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledAmongCompanions,
                         ::testing::Values(Cut{"AfterTheCueSheetsMoveIntent", "companion-move",
                                               "old"},
                                           Cut{"BeforeTheRewriteBegan", "rewrite", "old"},
                                           Cut{"HalfwayThroughTheRewrite", "rewrite", "part"},
                                           Cut{"AfterTheRewriteBeforeItsRecord", "rewrite", "new"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The records of a run with companions read back as what they say, and a
// journal of an older run, which has none of them, reads as before.
TEST(CompanionJournal, RecordsReadBack) {
    const std::string bytes = std::string(kJournalMagic) +
                              "I\t1\tmove\t/in/a.mp3\t/out/A - One.mp3\n"
                              "D\t1\t1:2:3:4\n"
                              "I\t2\tcompanion-move\t/in/a.lrc\t/out/A - One.lrc\n"
                              "D\t2\t1:2:3:5\n"
                              "I\t3\trewrite\t/out/x.cue\t1:2:3:6\t9:abc\tFILE \"a.mp3\"\\r\\n\\0\n"
                              "D\t3\t1:9:3:6\n";
    const std::optional<JournalContents> run = ParseJournal(bytes);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->entries.size(), 3u);
    EXPECT_FALSE(run->entries[0].companion);
    EXPECT_TRUE(run->entries[1].companion);
    EXPECT_EQ(run->entries[1].action, JournalAction::Move);
    EXPECT_EQ(run->entries[2].action, JournalAction::Rewrite);
    EXPECT_EQ(run->entries[2].newDigest, "9:abc");
    EXPECT_EQ(run->entries[2].oldBytes, std::string("FILE \"a.mp3\"\r\n\0", 15));
    EXPECT_EQ(run->entries[2].state, ActionState::Done);
    EXPECT_EQ(run->MovedCount(), 1);
}

} // namespace
