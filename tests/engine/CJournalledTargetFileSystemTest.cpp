#include "engine/CJournalledTargetFileSystem.h"

#include "engine/CRealTargetFileSystem.h"
#include "journal/CJournalWriter.h"
#include "journal/JournalContents.h"
#include "platform/FileContent.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct SeenCase {
    const char* name;
    bool companion;
    // How the stamp the tag reading saw differs from the file moved.
    std::int64_t modifiedShift;
    bool fingerprintFromTheReading;
};

[[maybe_unused]] void PrintTo(const SeenCase& c, std::ostream* os) {
    *os << c.name;
}

class JournalledMoveFingerprint : public ::testing::TestWithParam<SeenCase> {};

// A renamed song that is still the file its tags were read from is recorded
// with the fingerprint the reading took: the value given here is not the
// file's own, so the journal shows which one it kept. A file that changed
// since (another time) and a companion, which the reading never saw, are
// read for theirs.
TEST_P(JournalledMoveFingerprint, ComesFromTheTagReadingOnlyForTheSameSong) {
    const SeenCase& c = GetParam();
    TempDir dir;
    std::string bytes(20000, 's');
    bytes.append("end");
    const fs::path source = dir.WriteFile("in/song.mp3", bytes);
    fs::create_directories(dir.Path() / "out");
    fs::create_directories(dir.Path() / "journals");
    const auto stamp = platform::StampOf(source);
    ASSERT_TRUE(stamp);
    SeenContent seen{*stamp, 42};
    seen.stamp.modified += c.modifiedShift;

    CJournalWriter journal;
    JournalHeader header;
    header.target = (dir.Path() / "out").native();
    ASSERT_FALSE(journal.Create(dir.Path() / "journals", header));
    CRealTargetFileSystem disk;
    CJournalledTargetFileSystem moves(disk, journal, nullptr);
    CTargetFileSystem::Folder target = 0;
    ASSERT_FALSE(moves.OpenTarget(dir.Path() / "out", target));
    moves.ExpectSong(seen);
    const platform::NativeText name = fs::path("song.mp3").native();
    const std::error_code ec = c.companion ? moves.MoveCompanionInto(source.native(), target, name)
                                           : moves.MoveInto(source.native(), target, name);
    ASSERT_FALSE(ec) << ec.message();
    journal.End();
    ASSERT_FALSE(journal.Finish());

    std::error_code readError;
    const auto run = ReadJournal(journal.File(), readError);
    ASSERT_TRUE(run) << readError.message();
    ASSERT_FALSE(run->entries.empty());
    const JournalEntry& move = run->entries.back();
    ASSERT_TRUE(move.fingerprint);
    const auto own = ContentFingerprint(dir.Path() / "out" / "song.mp3");
    ASSERT_TRUE(own);
    ASSERT_NE(*own, 42u);
    EXPECT_EQ(*move.fingerprint, c.fingerprintFromTheReading ? 42u : *own);
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalledMoveFingerprint,
                         ::testing::Values(SeenCase{"SameSong", false, 0, true},
                                           SeenCase{"ChangedSinceTheReading", false, 1, false},
                                           SeenCase{"Companion", true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
