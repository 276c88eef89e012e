#include "journal/JournalContents.h"

#include "journal/CJournalWriter.h"
#include "journal/JournalText.h"
#include "tests/engine/UndoFixture.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using undo::UndoTest;

platform::NativeText Native(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end())).native();
}

struct FieldCase {
    const char* name;
    std::string text;
};

class JournalField : public ::testing::TestWithParam<FieldCase> {};

// A name may hold anything the system allows, the characters that delimit
// fields and records included; the record stays one line and the path
// comes back exactly.
TEST_P(JournalField, PathComesBackExactlyAndKeepsToOneField) {
    const platform::NativeText path = Native(GetParam().text);
    std::string field;
    journal::AppendPath(field, path);
    EXPECT_EQ(field.find_first_of(std::string("\t\n\r\0", 4)), std::string::npos);
    EXPECT_EQ(journal::PathOf(field), path);
}

INSTANTIATE_TEST_SUITE_P(
    Names, JournalField,
    ::testing::Values(FieldCase{"Plain", "/music/Band/Band - One.mp3"},
                      FieldCase{"Chinese", "/音乐/其他/歌.mp3"},
                      FieldCase{"Tab", "/music/a\tb.mp3"}, FieldCase{"LineFeed", "/music/a\nb.mp3"},
                      FieldCase{"CarriageReturn", "/music/a\rb.mp3"},
                      FieldCase{"Backslashes", "C:\\music\\\\t\\n.mp3"},
                      FieldCase{"LongerThan4096", "/m/" + std::string(5000, 'x') + "/a.mp3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows names are UTF-16 and may hold lone surrogates, which no UTF-8 text
// carries; the journal keeps them apart from a typed "\\u".
TEST(JournalField, LoneSurrogatesOfWideNamesComeBack) {
    for (const std::wstring& name : {std::wstring(L"C:\\music\\a") + wchar_t(0xD800) + L"b.mp3",
                                     std::wstring(L"x") + wchar_t(0xDC80) + wchar_t(0xDFFF),
                                     std::wstring(L"\\u0041 \\\\u \t") + wchar_t(0xDBFF)}) {
        std::string field;
        journal::AppendPathUnits(field, name);
        EXPECT_EQ(field.find_first_of("\t\n"), std::string::npos);
        EXPECT_EQ(journal::WidePathOf(field), name);
    }
    EXPECT_FALSE(journal::WidePathOf("a\\uD8"));
    EXPECT_FALSE(journal::WidePathOf("a\\uZZZZ"));
}

TEST(JournalField, BrokenEscapesAreRefused) {
    for (const char* field : {"a\\", "a\\x", "\\q"}) {
        EXPECT_FALSE(journal::Unescape(field)) << field;
    }
    EXPECT_FALSE(journal::StampOf("1:2:3"));
    EXPECT_FALSE(journal::StampOf("1:2:3:x"));
    EXPECT_TRUE(journal::StampOf("1:-2:3:4"));
}

// What a run killed while writing leaves: whole records, then a torn one,
// then the zero bytes of the mapped file's unused tail.
TEST(ParseJournal, StopsAtATornRecordOrTheFirstZeroByte) {
    const std::string whole = std::string(kJournalMagic) +
                              "time\t2026-01-31T12:00:00Z\ntarget\t/t\nI\t1\tmkdir\t/t\n"
                              "D\t1\tmade\nI\t2\tmove\t/s/a.mp3\t/t/a.mp3\n";
    for (const std::string& tail :
         {std::string("D\t2\t5:6"), std::string("D\t2") + '\0' + "\n", std::string(100, '\0')}) {
        const auto run = ParseJournal(whole + tail);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->usedLength, whole.size());
        ASSERT_EQ(run->entries.size(), 2u);
        EXPECT_TRUE(run->entries[0].made);
        EXPECT_EQ(run->entries[1].state, ActionState::Intended);
        EXPECT_EQ(run->entries[1].destination, Native("/t/a.mp3"));
    }
    EXPECT_FALSE(ParseJournal("not a journal\n"));
    // A move done in a journal of an older version names no fingerprint.
    const auto older = ParseJournal(whole + "D\t2\t1:2:3:4\n");
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->entries[1].placed);
    EXPECT_FALSE(older->entries[1].fingerprint);
    // Nor does one whose fingerprint is of an earlier kind, over other bytes.
    const auto earlier = ParseJournal(whole + "D\t2\t1:2:3:4\t18446744073709551557\n");
    ASSERT_TRUE(earlier);
    EXPECT_TRUE(earlier->entries[1].placed);
    EXPECT_FALSE(earlier->entries[1].fingerprint);
    // A follow-up for an action never announced ends the reading there.
    const auto run = ParseJournal(whole + "D\t9\n" + "D\t2\t1:2:3:4\n");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->entries[1].state, ActionState::Intended);
}

TEST(CJournalWriter, RecordsReadBackAsWritten) {
    TempDir dir;
    JournalHeader header;
    header.version = L"9.9";
    header.target = Native("/音乐/target");
    header.folderRule = L"Artist|Album";
    header.renameRule = L"%Artist\t- %Title";
    header.id3v2First = false;
    header.sources = {{Native("/in"), true}, {Native("/one.mp3"), false}};
    CJournalWriter journal;
    ASSERT_FALSE(journal.Create(dir.Path(), header));
    const auto folder = journal.FolderIntent(Native("/音乐/target"));
    journal.FolderDone(*folder, true);
    const auto move = journal.MoveIntent(Native("/in/a.mp3"), Native("/音乐/target/a.mp3"));
    platform::FileStamp stamp{platform::EntryKind::RegularFile, 5, -7, {8, 9}};
    journal.MoveDone(*move, stamp, 18446744073709551557ULL);
    const auto failed = journal.MoveIntent(Native("/in/b.mp3"), Native("/t/b.mp3"));
    journal.Refused(*failed);
    const auto removal = journal.RemoveIntent(Native("/in"));
    journal.Done(*removal);
    journal.End();
    ASSERT_FALSE(journal.Finish());

    std::error_code ec;
    const auto run = ReadJournal(journal.File(), ec);
    ASSERT_TRUE(run) << ec.message();
    EXPECT_EQ(run->version, L"9.9");
    EXPECT_EQ(run->target, header.target);
    EXPECT_EQ(run->folderRule, header.folderRule);
    EXPECT_EQ(run->renameRule, header.renameRule);
    EXPECT_FALSE(run->id3v2First);
    ASSERT_EQ(run->sources.size(), 2u);
    EXPECT_TRUE(run->sources[0].isFolder);
    EXPECT_FALSE(run->sources[1].isFolder);
    ASSERT_EQ(run->entries.size(), 4u);
    EXPECT_EQ(run->entries[1].placed, stamp);
    EXPECT_EQ(run->entries[1].fingerprint, 18446744073709551557ULL);
    EXPECT_EQ(run->entries[2].state, ActionState::Failed);
    EXPECT_EQ(run->entries[3].action, JournalAction::RemoveFolder);
    EXPECT_EQ(run->entries[3].state, ActionState::Done);
    EXPECT_TRUE(run->ended);
    EXPECT_EQ(run->MovedCount(), 1);
    EXPECT_EQ(run->usedLength, fs::file_size(journal.File()));
    EXPECT_TRUE(IsJournalClosed(journal.File()));
}

// That a folder was not there before the run made it is a record of its
// own, which a journal of an earlier version does not have: such a journal
// reads as before, and a reader of that version passes the record over.
TEST(CJournalWriter, FolderAbsentBeforeIsReadBackAndOlderJournalsStillRead) {
    TempDir dir;
    CJournalWriter journal;
    ASSERT_FALSE(journal.Create(dir.Path(), {}));
    const auto absent = journal.FolderIntent(Native("/t"), true);
    const auto there = journal.FolderIntent(Native("/t/a"), false);
    ASSERT_TRUE(absent && there);
    ASSERT_FALSE(journal.Finish());
    std::error_code ec;
    const auto run = ReadJournal(journal.File(), ec);
    ASSERT_TRUE(run) << ec.message();
    ASSERT_EQ(run->entries.size(), 2u);
    EXPECT_TRUE(run->entries[0].absentBefore);
    EXPECT_EQ(run->entries[0].state, ActionState::Intended);
    EXPECT_FALSE(run->entries[1].absentBefore);

    const auto older =
        ParseJournal(std::string(kJournalMagic) + "I\t1\tmkdir\t/t\nD\t1\tmade\nend\n");
    ASSERT_TRUE(older);
    ASSERT_EQ(older->entries.size(), 1u);
    EXPECT_FALSE(older->entries[0].absentBefore);
    EXPECT_TRUE(older->entries[0].made);
    EXPECT_TRUE(older->ended);
}

TEST(CJournalWriter, TwoRunsInOneSecondGetTwoNames) {
    TempDir dir;
    CJournalWriter first;
    CJournalWriter second;
    ASSERT_FALSE(first.Create(dir.Path(), {}));
    ASSERT_FALSE(second.Create(dir.Path(), {}));
    EXPECT_NE(first.File(), second.File());
    EXPECT_EQ(ListJournals(dir.Path()).size(), 2u);
}

// The journal of a sort says what the run was asked to do and what it did.
TEST_F(UndoTest, SortWritesItsJournalBeforeItEnds) {
    const fs::path in = MakeMixedTree(m_dir.Path());
    m_page.sources = {{in, true}};
    RunWith(L"Artist|Album", false);
    ASSERT_EQ(Journals().size(), 1u);
    const JournalContents run = LastRun();
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.target, m_target.native());
    EXPECT_EQ(run.folderRule, L"Artist|Album");
    EXPECT_EQ(run.renameRule, L"%Artist - %Title");
    ASSERT_EQ(run.sources.size(), 1u);
    EXPECT_EQ(run.sources[0].path, in.native());
    EXPECT_EQ(run.MovedCount(), 5);
    EXPECT_EQ(run.usedLength, fs::file_size(Journals().front())) << "cut to its records";
}

// Whether a folder was there is looked at for the folders whose parent the
// run did not make: the target and the first level inside a target that
// existed; below a folder the run made, nothing can stand yet.
TEST_F(UndoTest, JournalTellsWhichFoldersWereAbsentBefore) {
    const fs::path in = MakeMixedTree(m_dir.Path());
    fs::create_directories(m_target / "Band");
    m_page.sources = {{in, true}};
    RunWith(L"Artist|Album", false);
    const JournalContents run = LastRun();
    const auto absent = [&run](const fs::path& folder) -> std::optional<bool> {
        for (const JournalEntry& entry : run.entries) {
            if (entry.action == JournalAction::MakeFolder && entry.path == folder.native()) {
                return entry.absentBefore;
            }
        }
        return std::nullopt;
    };
    EXPECT_EQ(absent(m_target), false);
    EXPECT_EQ(absent(m_target / "Band"), false);
    EXPECT_EQ(absent(m_target / "Solo"), true);
    EXPECT_EQ(absent(m_target / "Band" / "First"), true);
    EXPECT_EQ(absent(m_target / "Solo" / "Alone"), false) << "its parent was made by the run";
}

TEST_F(UndoTest, OptingOutKeepsNoJournal) {
    ScopedEnv optOut("TUNEBRISK_NO_JOURNAL");
    optOut.Set("1");
    const fs::path in = MakeMixedTree(m_dir.Path());
    m_page.sources = {{in, true}};
    RunWith(L"Artist", false);
    EXPECT_EQ(m_outcome, SortOutcome::Finished);
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - One.mp3"));
    EXPECT_TRUE(Journals().empty());
}

struct RefusedPlace {
    const char* name;
    const char* stateBelow; // the state folder, below the test's folder
    const char* makeFile;   // a file put in the way first, if any
    const wchar_t* line;
};

class JournalRefused : public UndoTest, public ::testing::WithParamInterface<RefusedPlace> {};

// A run that could not be taken back does not start: nothing moves.
TEST_P(JournalRefused, RunStopsBeforeAnythingMoves) {
    const fs::path in = MakeMixedTree(m_dir.Path());
    m_page.sources = {{in, true}};
    if (GetParam().makeFile != nullptr) {
        m_dir.WriteFile(GetParam().makeFile, "in the way");
    }
    ScopedEnv state(kStateFolderVariable);
    state.SetPath(m_dir / GetParam().stateBelow);
    const undo::Tree before = undo::Snapshot({in});
    RunWith(L"Artist", true);
    EXPECT_EQ(m_outcome, SortOutcome::JournalFailed);
    EXPECT_EQ(undo::Snapshot({in}), before);
    EXPECT_FALSE(fs::exists(m_target / "Band"));
    EXPECT_EQ(m_page.questions, 0);
    EXPECT_NE(std::find_if(m_page.log.begin(), m_page.log.end(),
                           [](const std::wstring& line) {
                               return line.find(GetParam().line) != std::wstring::npos;
                           }),
              m_page.log.end());
}

INSTANTIATE_TEST_SUITE_P(
    Places, JournalRefused,
    ::testing::Values(RefusedPlace{"CannotBeMade", "blocked", "blocked", L"创建整理记录"},
                      RefusedPlace{"InsideTheTarget", "target/state", nullptr, L"位于目标或来源"},
                      RefusedPlace{"InsideASource", "in/cd3", nullptr, L"位于目标或来源"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
