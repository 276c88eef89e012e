/*
 * Checks how songs are moved when some must be copied from another volume and wait to be settled,
 * while others are renamed within the target's volume. The fixture plans entries on either side,
 * passes them to the batch, and its callback records each outcome in the order told. Most tests
 * look at the disk and the record both before and after Finish, since the moment of telling
 * matters as much as the result. The last test drives a whole organizer run instead, and stops it
 * midway. Without a second volume the tests are skipped.
 */
#include "engine/CLogSink.h"
#include "engine/CMoveBatch.h"
#include "engine/CMoveDecision.h"
#include "engine/CRealTargetFileSystem.h"
#include "engine/CTrackOrganizer.h"
#include "tests/support/OpenHookPosix.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SecondVolume.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One call of the batch's callback. The source is copied out as a path, so tests can compare it
// and check on disk whether that file is gone.
struct Told {
    fs::path source;
    MoveOutcome outcome;
};

// Moves of songs from another volume, which wait to be settled, mixed with
// moves within the target's volume, which do not.
class MoveBatchTest : public ::testing::Test {
protected:
    // The skip returns from here, leaving m_other null; the test body, whose far songs need it, is
    // then not run. Prepare comes before any move is given to the batch.
    void SetUp() override {
        std::string whyNot;
        const std::optional<fs::path> volume = SecondVolume(whyNot);
        if (!volume) {
            GTEST_SKIP() << whyNot;
        }
        m_other = std::make_unique<TempDir>(*volume);
        m_decision.Prepare();
    }

    // A song on the other volume (far) or beside the target (near).
    const TrackEntry& Plan(const std::string& name, bool far, const std::string& folder,
                           const std::string& newName) {
        auto entry = std::make_unique<TrackEntry>();
        // The content carries the source's name, so reading a file in the target tells which song
        // landed there, whatever it was renamed to.
        const fs::path source = far ? m_other->WriteFile(name, "song " + name)
                                    : m_dir.WriteFile("near/" + name, "song " + name);
        entry->sourcePath = source.native();
        entry->destinationFolder = (m_target / folder).native();
        entry->newFileName = fs::path(newName).wstring();
        entry->extension = L"mp3";
        m_entries.push_back(std::move(entry));
        return *m_entries.back();
    }

    std::vector<fs::path> ToldSources() const {
        std::vector<fs::path> sources;
        for (const Told& told : m_told) {
            sources.push_back(told.source);
        }
        return sources;
    }

    TempDir m_dir;
    std::unique_ptr<TempDir> m_other;
    // Built from m_dir, and used in turn by m_decision, so these members must stay declared in
    // this order.
    fs::path m_target = m_dir / "target";
    CRealTargetFileSystem m_disk{true};
    CMoveDecision m_decision{m_disk, m_target};
    // Entries are held by pointer so that the references Plan returns stay valid while the vector
    // grows; a test holds several at once, and the batch is given more while earlier ones still
    // wait.
    std::vector<std::unique_ptr<TrackEntry>> m_entries;
    std::vector<Told> m_told;
    // Declared last: it is built on the disk and the decision, and its callback writes to m_told,
    // so it is constructed after them and destroyed before them.
    CMoveBatch m_batch{m_disk, m_decision,
                       [this](const TrackEntry& entry, const MoveOutcome& outcome) {
                           m_told.push_back({fs::path(entry.sourcePath), outcome});
                       }};
};

TEST_F(MoveBatchTest, EntriesAreToldInOrderOnceTheWaitingMovesAreSettled) {
    const TrackEntry& a = Plan("a.mp3", true, "A", "A.mp3");
    const TrackEntry& b = Plan("b.mp3", false, "B", "B.mp3");
    const TrackEntry& c = Plan("c.mp3", true, "A", "C.mp3");

    m_batch.Move(a);
    m_batch.Move(b);
    m_batch.Move(c);
    // Even b, a plain rename, is not told yet: a was given first and still waits, and telling b
    // would break the order.
    EXPECT_TRUE(m_told.empty());
    // Until it is settled, a waiting move leaves the source in place and shows nothing under the
    // planned name.
    EXPECT_TRUE(fs::exists(a.sourcePath));
    EXPECT_FALSE(fs::exists(m_target / "A" / "A.mp3"));
    m_batch.Finish();

    EXPECT_EQ(ToldSources(), (std::vector<fs::path>{a.sourcePath, b.sourcePath, c.sourcePath}));
    for (const Told& told : m_told) {
        EXPECT_EQ(told.outcome.place, MovePlace::Planned) << told.source;
        EXPECT_FALSE(fs::exists(told.source));
    }
    EXPECT_EQ(ReadAll(m_target / "A" / "A.mp3"), "song a.mp3");
    EXPECT_EQ(ReadAll(m_target / "B" / "B.mp3"), "song b.mp3");
    EXPECT_EQ(ReadAll(m_target / "A" / "C.mp3"), "song c.mp3");
}

TEST_F(MoveBatchTest, NothingWaitsWithoutAMoveAcrossVolumes) {
    // With no copy ahead of it, a rename is told within Move itself, so Finish is not called here.
    const TrackEntry& b = Plan("b.mp3", false, "B", "B.mp3");
    m_batch.Move(b);
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].outcome.place, MovePlace::Planned);
}

// A song rewritten while its copy waited is not removed: its planned move
// fails as it is settled, and it takes the fallback then, with its new bytes.
TEST_F(MoveBatchTest, ASongChangedWhileItWaitedTakesTheFallback) {
    const TrackEntry& a = Plan("a.mp3", true, "A", "A.mp3");
    const TrackEntry& b = Plan("b.mp3", true, "B", "B.mp3");
    m_batch.Move(a);
    m_batch.Move(b);
    {
        std::ofstream rewrite(fs::path(a.sourcePath), std::ios::binary | std::ios::app);
        rewrite << " retagged";
    }
    m_batch.Finish();

    ASSERT_EQ(ToldSources(), (std::vector<fs::path>{a.sourcePath, b.sourcePath}));
    EXPECT_EQ(m_told[0].outcome.place, MovePlace::Fallback);
    // The reason the planned move failed is kept in the outcome even though the fallback then
    // succeeded.
    EXPECT_EQ(m_told[0].outcome.plannedReason, std::errc::device_or_resource_busy);
    EXPECT_EQ(m_told[1].outcome.place, MovePlace::Planned);
    EXPECT_FALSE(fs::exists(m_target / "A" / "A.mp3"));
    // The fallback file bears the source's own name, a.mp3, not the planned A.mp3.
    EXPECT_EQ(ReadAll(m_decision.GetOtherFolder() / "a.mp3"), "song a.mp3 retagged");
    EXPECT_FALSE(fs::exists(a.sourcePath));
}

// Two songs planned under one name: the first takes it, the second the
// fallback, as when nothing waits.
TEST_F(MoveBatchTest, TheSameNameTwiceGoesToTheFirstSong) {
    const TrackEntry& a = Plan("a.mp3", true, "A", "Same.mp3");
    // Differs from the first name only in case, and so counts as another name here: b gets its
    // planned place, and only c, an exact repeat, meets file_exists.
    const TrackEntry& b = Plan("b.mp3", true, "A", "same.mp3");
    const TrackEntry& c = Plan("c.mp3", true, "A", "Same.mp3");
    m_batch.Move(a);
    m_batch.Move(b);
    m_batch.Move(c);
    m_batch.Finish();

    ASSERT_EQ(m_told.size(), 3u);
    EXPECT_EQ(m_told[0].outcome.place, MovePlace::Planned);
    EXPECT_EQ(m_told[1].outcome.place, MovePlace::Planned);
    EXPECT_EQ(m_told[2].outcome.place, MovePlace::Fallback);
    EXPECT_EQ(m_told[2].outcome.plannedReason, std::errc::file_exists);
    EXPECT_EQ(ReadAll(m_target / "A" / "Same.mp3"), "song a.mp3");
    EXPECT_EQ(ReadAll(m_decision.GetOtherFolder() / "c.mp3"), "song c.mp3");
    for (const Told& told : m_told) {
        EXPECT_FALSE(fs::exists(told.source)) << told.source;
    }
}

// The log keeps moving: a long run of songs across volumes is told batch by
// batch, not only at its end.
TEST_F(MoveBatchTest, ALongRunIsToldAlongTheWay) {
    constexpr int kSongs = 300;
    for (int i = 0; i < kSongs; ++i) {
        const std::string name = std::to_string(i) + ".mp3";
        m_batch.Move(Plan(name, true, "A", name));
    }
    EXPECT_GT(m_told.size(), 0u);
    // Some songs must still be waiting after the last Move. A batch limit that settles exactly on
    // the 300th song would fail this, though nothing else were wrong.
    EXPECT_LT(m_told.size(), static_cast<std::size_t>(kSongs));
    m_batch.Finish();
    ASSERT_EQ(m_told.size(), static_cast<std::size_t>(kSongs));
    for (int i = 0; i < kSongs; ++i) {
        EXPECT_EQ(m_told[static_cast<std::size_t>(i)].source.filename(),
                  std::to_string(i) + ".mp3");
    }
}

// One copy followed by 600 renames: the renames wait behind it only to keep the order, yet they
// too must bring on a settling before Finish, or their telling would be held back for the whole
// run.
TEST_F(MoveBatchTest, RenamesBehindOneCopyAreNotHeldToTheEnd) {
    m_batch.Move(Plan("far.mp3", true, "A", "far.mp3"));
    constexpr int kNear = 600;
    for (int i = 0; i < kNear; ++i) {
        const std::string name = std::to_string(i) + ".mp3";
        m_batch.Move(Plan(name, false, "B", name));
    }
    EXPECT_GT(m_told.size(), 0u);
    m_batch.Finish();
    ASSERT_EQ(m_told.size(), static_cast<std::size_t>(kNear + 1));
    EXPECT_EQ(m_told[0].source.filename(), "far.mp3");
    EXPECT_EQ(m_told[0].outcome.place, MovePlace::Planned);
}

// Keeps the posted lines in order, so the test can check both their text and their number.
class LineSink : public CLogSink {
public:
    void PostLogLine(const std::wstring& line) override { lines.push_back(line); }
    std::vector<std::wstring> lines;
};

// A stop while copies wait: the songs whose copies were made are settled and
// told, the run goes no further, and nothing is left half done.
TEST(MoveTracksAcrossVolumes, AStopWhileCopiesWaitSettlesAndTellsThem) {
    std::string whyNot;
    const std::optional<fs::path> volume = SecondVolume(whyNot);
    if (!volume) {
        GTEST_SKIP() << whyNot;
    }
    TempDir dir;
    TempDir other(*volume);
    ScopedEnv tmpDir(kTempFolderVariable);
    // Set before the organizer opens its path list, so that whatever it puts in the temporary
    // folder stays inside the test's own directory.
    tmpDir.SetPath(dir.Path());
    LineSink sink;
    CTrackOrganizer organizer;
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    const fs::path target = dir / "target";
    organizer.SetTargetFolder(target);
    std::vector<fs::path> sources;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
        sources.push_back(other.WriteFile(name, std::string("song ") + name));
        auto entry = std::make_unique<TrackEntry>();
        entry->sourcePath = sources.back().native();
        entry->destinationFolder = (target / "Band").native();
        entry->newFileName = fs::path(name).wstring();
        entry->extension = L"mp3";
        organizer.GetTrackList().AddTrack(std::move(entry));
    }
    // Armed only after the songs are written, as writing c.mp3 opens it too. The stop thus arrives
    // while c is being moved: a and b already wait, c is still completed, and d is never begun.
    AfterNextOpenOf("c.mp3", [&organizer] { organizer.RequestStop(); });

    organizer.MoveTracks();

    ASSERT_EQ(sink.lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The line names the source and the destination folder, not the new file name, and must
        // match to the character.
        EXPECT_EQ(sink.lines[i], L"移动文件 \"" + sources[i].wstring() + L"\" 到 \"" +
                                     (target / "Band").wstring() + L"\" 成功");
        EXPECT_FALSE(fs::exists(sources[i]));
        EXPECT_EQ(ReadAll(target / "Band" / sources[i].filename()),
                  "song " + sources[i].filename().string());
    }
    EXPECT_EQ(ReadAll(sources[3]), "song d.mp3");
    EXPECT_FALSE(fs::exists(target / "Band" / "d.mp3"));
    // A file with this prefix left in the folder would be a copy that was neither given its final
    // name nor removed.
    for (const auto& entry : fs::directory_iterator(target / "Band")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tunebrisk-")) << entry.path();
    }
}

} // namespace
