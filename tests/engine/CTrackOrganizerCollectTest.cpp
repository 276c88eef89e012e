#include "tests/engine/PathListFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using pathlist::PathListTest;
using pathlist::ReadUnits;
using pathlist::RecordingSink;
using pathlist::Touch;

// --- Music-file test and extension -----------------------------------------

struct ExtensionCase {
    const wchar_t* path;
    const wchar_t* extension;
};

TEST(CTrackOrganizerExtension, TakesTheTextAfterTheLastDot) {
    const ExtensionCase cases[] = {
        {L"/music/Song.MP3", L"MP3"},
        {L"/music/a.b.mp3", L"mp3"},
        {L"/my.music/track", L"music/track"},
        {L"/music/track.", L""},
        {L"/music/track", L"/music/track"},
        {L"", L""},
        {L"/music/.mp3", L"mp3"},
        {L"/音乐/歌.Mp3", L"Mp3"},
    };
    for (const ExtensionCase& c : cases) {
        EXPECT_EQ(CTrackOrganizer::GetExtension(c.path), c.extension) << "path: " << c.path;
    }
}

struct MusicCase {
    const wchar_t* path;
    bool isMusic;
};

// Names the case by its path in test listings.
void PrintTo(const MusicCase& c, std::ostream* out) {
    *out << platform::WideToUtf8(c.path);
}

class CTrackOrganizerMusicFile : public ::testing::TestWithParam<MusicCase> {};

TEST_P(CTrackOrganizerMusicFile, ExtensionMustBeMp3IgnoringCase) {
    EXPECT_EQ(CTrackOrganizer::IsMusicFile(GetParam().path), GetParam().isMusic)
        << "path: " << GetParam().path;
}

const MusicCase kMusicCases[] = {
    {L"/m/Song.MP3", true},
    {L"/m/song.mp3", true},
    {L"/m/song.mP3", true},
    {L"/m/.mp3", true},
    {L"/音乐/歌.mp3", true},
    {L"/m/song.wma", false},
    {L"/m/a.mp", false},
    {L"/m/b.3", false},
    {L"/m/c.p3", false},
    {L"/m/d.m", false},
    {L"/m/track.", false},
    {L"/m/song.mp4", false},
    {L"/m/song.mp3x", false},
    {L"/m/song.mp3.txt", false},
    {L"/my.music/track", false},
    {L"/a.mp3/track", false},
    {L"mp3", false},
    {L"", false},
    {L"/m/song.ｍｐ３", false},
    {L"/m/\xDCFFsong.mp3", true},
    {L"/m/song.\xDCE9p3", false},
};

INSTANTIATE_TEST_SUITE_P(Table, CTrackOrganizerMusicFile, ::testing::ValuesIn(kMusicCases));

// --- Path list file --------------------------------------------------------

TEST_F(PathListTest, TwoPathsGiveTheExactBytes) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    EXPECT_TRUE(organizer.AddFile("/x/a.mp3"));
    EXPECT_TRUE(organizer.AddFile("/y/b.mp3"));
    const std::string expected("/\0x\0/\0a\0.\0m\0p\0\x33\0\n\0"
                               "/\0y\0/\0b\0.\0m\0p\0\x33\0\n\0",
                               36);
    EXPECT_EQ(ReadAll(WrittenList()), expected);
    EXPECT_EQ(organizer.GetFileCount(), 2);
    EXPECT_EQ(ListsLeft(), std::vector<fs::path>{organizer.GetPathListPath()});
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(PathListTest, TextOutsideAsciiIsWrittenAsUtf16) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    ASSERT_TRUE(organizer.AddFile(fs::path(u8"/音/\U0001D11E.mp3")));
    EXPECT_EQ(ReadUnits(WrittenList()), u"/\u97F3/\xD834\xDD1E.mp3\n");
}

TEST_F(PathListTest, AddFileRefusesEmptyAndNonMusicPathsWithoutWriting) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    EXPECT_FALSE(organizer.AddFile(""));
    EXPECT_FALSE(organizer.AddFile("/m/cover.jpg"));
    EXPECT_FALSE(organizer.AddFile("/m/a.mp"));
    EXPECT_EQ(organizer.GetFileCount(), 0);
    EXPECT_EQ(fs::file_size(WrittenList()), 0u);
    EXPECT_TRUE(sink.lines.empty());
}

// Collecting tests the system's form of a path, not its wide text, so both
// must give the same answer for every case of the table.
TEST_F(PathListTest, AddFileTakesExactlyTheMusicFiles) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    std::int32_t expectedCount = 0;
    for (const MusicCase& c : kMusicCases) {
        EXPECT_EQ(organizer.AddFile(platform::WideToPath(c.path)), c.isMusic)
            << "path: " << platform::WideToUtf8(c.path);
        expectedCount += c.isMusic ? 1 : 0;
    }
    EXPECT_EQ(organizer.GetFileCount(), expectedCount);
}

TEST_F(PathListTest, AddFileNeitherChecksExistenceNorMergesDuplicates) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    const fs::path missing = tmp / "no such folder" / "gone.mp3";
    EXPECT_TRUE(organizer.AddFile(missing));
    EXPECT_TRUE(organizer.AddFile(missing));
    EXPECT_EQ(Collected(), (std::vector<fs::path>{missing, missing}));
    EXPECT_EQ(organizer.GetFileCount(), 2);
}

TEST_F(PathListTest, LongPathsAreWrittenWhole) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    const fs::path longPath = "/" + std::string(300, 'd') + "/" + std::string(700, 'f') + ".mp3";
    ASSERT_TRUE(organizer.AddFile(longPath));
    EXPECT_EQ(fs::file_size(WrittenList()), 2 * (longPath.native().size() + 1));
    EXPECT_EQ(Collected(), std::vector<fs::path>{longPath});
}

TEST_F(PathListTest, AddFileBeforeOpenPathListWritesNothing) {
    EXPECT_FALSE(organizer.AddFile("/m/a.mp3"));
    EXPECT_EQ(organizer.GetFileCount(), 0);
    EXPECT_TRUE(ListsLeft().empty());
}

// --- Collecting folders ----------------------------------------------------

TEST_F(PathListTest, ChosenHiddenFolderAndChosenHiddenFileAreCollected) {
    Touch(tmp / ".chosen" / "a.mp3");
    Touch(tmp / ".b.mp3");
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFolder(tmp / ".chosen");
    EXPECT_TRUE(organizer.AddFile(tmp / ".b.mp3"));
    EXPECT_EQ(Collected(), (std::vector<fs::path>{tmp / ".chosen" / "a.mp3", tmp / ".b.mp3"}));
}

TEST_F(PathListTest, FileChosenAndReachedInItsFolderIsWrittenTwice) {
    Touch(tmp / "src" / "a.mp3");
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFile(tmp / "src" / "a.mp3");
    organizer.AddFolder(tmp / "src");
    EXPECT_EQ(organizer.GetFileCount(), 2);
    EXPECT_EQ(Collected().size(), 2u);
}

TEST_F(PathListTest, MissingFolderAddsNothingAndTheRunGoesOn) {
    Touch(tmp / "src" / "a.mp3");
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFolder(tmp / "missing");
    organizer.AddFolder(tmp / "src" / "a.mp3");
    organizer.AddFolder(tmp / "src");
    EXPECT_EQ(Collected(), std::vector<fs::path>{tmp / "src" / "a.mp3"});
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(PathListTest, FolderGivenWithATrailingSeparatorGivesPlainPaths) {
    Touch(tmp / "src" / "sub" / "a.mp3");
    Touch(tmp / "src" / "b.mp3");
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFolder((tmp / "src").native() + fs::path::value_type('/'));
    // Paths compare by their parts, so the doubled separator is looked for
    // in the file itself.
    EXPECT_EQ(ReadUnits(WrittenList()).find(u"//"), std::u16string::npos);
    EXPECT_EQ(Collected(), (std::vector<fs::path>{(tmp / "src" / "b.mp3").native(),
                                                  (tmp / "src" / "sub" / "a.mp3").native()}));
}

TEST_F(PathListTest, StopRequestEndsTheScanUntilTheNextRun) {
    Touch(tmp / "src" / "a.mp3");
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.RequestStop();
    organizer.AddFolder(tmp / "src");
    EXPECT_EQ(organizer.GetFileCount(), 0);
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    EXPECT_FALSE(organizer.IsStopRequested());
    organizer.AddFolder(tmp / "src");
    EXPECT_EQ(organizer.GetFileCount(), 1);
}

// Folders listed ahead change nothing but when they are listed: a stop from
// another thread ends the collection with the start of the whole list, and
// the next run lists every folder afresh, songs added since included.
TEST_F(PathListTest, StopWhileListingAheadEndsWithTheStartOfTheList) {
    const fs::path root = tmp / "src";
    const auto leaf = [&root](int i) {
        return root / ("a" + std::to_string(i % 4)) / ("b" + std::to_string(i % 6)) /
               ("c" + std::to_string(i));
    };
    constexpr int kLeaves = 240;
    for (int i = 0; i < kLeaves; ++i) {
        Touch(leaf(i) / "s.mp3");
    }
    ReadAheadSettings ahead;
    ahead.depth = 16;
    ahead.threadsAtOnce = true;
    ReadAheadSettings one;
    one.depth = 1;
    std::size_t songs = kLeaves;
    for (const int delay : {0, 100, 1000, 5000}) {
        SCOPED_TRACE(delay);
        organizer.SetReadAhead(one);
        ASSERT_TRUE(organizer.OpenPathList(&sink));
        organizer.AddFolder(root);
        const std::vector<fs::path> whole = Collected();
        ASSERT_EQ(whole.size(), songs);

        organizer.SetReadAhead(ahead);
        ASSERT_TRUE(organizer.OpenPathList(&sink));
        std::thread stopper([this, delay] {
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            organizer.RequestStop();
        });
        organizer.AddFolder(root);
        stopper.join();
        const std::vector<fs::path> stopped = Collected();
        ASSERT_LE(stopped.size(), whole.size());
        EXPECT_TRUE(std::equal(stopped.begin(), stopped.end(), whole.begin()));

        for (int i = 0; i < kLeaves; ++i) {
            Touch(leaf(i) / ("n" + std::to_string(delay) + ".mp3"));
        }
        songs += kLeaves;
    }
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFolder(root);
    EXPECT_EQ(Collected().size(), songs);
}

// --- Life of the path list file --------------------------------------------

TEST_F(PathListTest, SecondOpenPathListStartsAnEmptyFileAndTrackList) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFile("/m/a.mp3");
    organizer.SetTagOrder(true);
    organizer.GetTrackList().AddTrack(std::make_unique<TrackEntry>());
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    EXPECT_EQ(ListsLeft(), std::vector<fs::path>{ListPath()}) << "the first file was left";
    EXPECT_EQ(fs::file_size(WrittenList()), 0u);
    EXPECT_EQ(organizer.GetFileCount(), 0);
    EXPECT_EQ(organizer.GetTrackList().GetCount(), 0u);
    EXPECT_TRUE(organizer.AddFile("/m/b.mp3"));
    EXPECT_EQ(Collected(), std::vector<fs::path>{"/m/b.mp3"});
}

// A file of that name lying in the temporary folder itself, as an older
// version or another user may leave it, neither stops a run nor is touched.
TEST_F(PathListTest, FileOfTheSameNameInTheTemporaryFolderIsLeftAlone) {
    const fs::path stale = tempFolder / "fileList8642.log";
    std::ofstream(stale) << "left over";
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    EXPECT_NE(ListPath(), stale);
    EXPECT_EQ(ListPath().filename(), stale.filename());
    EXPECT_EQ(fs::file_size(WrittenList()), 0u);
    organizer.Reset();
    EXPECT_EQ(ReadAll(stale), "left over");
}

TEST_F(PathListTest, ResetDeletesTheFileAndForgetsTheRun) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.SetTargetFolder("/target");
    organizer.AddFile("/m/a.mp3");
    organizer.GetTrackList().AddTrack(std::make_unique<TrackEntry>());
    const fs::path list = ListPath();
    organizer.Reset();
    EXPECT_FALSE(fs::exists(list));
    EXPECT_FALSE(fs::exists(list.parent_path())) << "the run's own folder was left";
    EXPECT_TRUE(ListsLeft().empty());
    EXPECT_EQ(organizer.GetFileCount(), 0);
    EXPECT_EQ(organizer.GetTrackList().GetCount(), 0u);
    EXPECT_TRUE(organizer.GetTargetFolder().empty());
    EXPECT_TRUE(organizer.GetPathListPath().empty());
    organizer.PostLog(L"after reset");
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_TRUE(CTrackOrganizer::IsMusicFile(L"/m/a.mp3"));
}

TEST_F(PathListTest, FileAlreadyGoneIsNoErrorForResetOrTheNextRun) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    fs::remove(ListPath());
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    EXPECT_TRUE(fs::exists(ListPath()));
    fs::remove(ListPath());
    organizer.Reset();
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    EXPECT_TRUE(organizer.AddFile("/m/a.mp3"));
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(PathListTest, DestructionDeletesTheFile) {
    fs::path list;
    {
        CTrackOrganizer local;
        ASSERT_TRUE(local.OpenPathList(nullptr));
        list = local.GetPathListPath();
        EXPECT_TRUE(fs::exists(list));
    }
    EXPECT_FALSE(fs::exists(list));
    EXPECT_FALSE(fs::exists(list.parent_path())) << "the run's own folder was left";
    EXPECT_TRUE(ListsLeft().empty());
}

// Two runs at once each have their own file and never see the other's.
TEST_F(PathListTest, SecondInstanceRunsBesideARunningOne) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFile("/m/a.mp3");
    CTrackOrganizer other;
    RecordingSink otherSink;
    ASSERT_TRUE(other.OpenPathList(&otherSink));
    EXPECT_TRUE(otherSink.lines.empty());
    EXPECT_NE(other.GetPathListPath().parent_path(), ListPath().parent_path());
    EXPECT_TRUE(other.AddFile("/m/c.mp3"));
    EXPECT_TRUE(organizer.AddFile("/m/b.mp3"));
    other.FlushPathList();
    EXPECT_EQ(Collected(), (std::vector<fs::path>{"/m/a.mp3", "/m/b.mp3"}));
    EXPECT_EQ(pathlist::ReadRecords(other.GetPathListPath()), std::vector<fs::path>{"/m/c.mp3"});
    const fs::path otherList = other.GetPathListPath();
    other.Reset();
    EXPECT_FALSE(fs::exists(otherList.parent_path()));
    EXPECT_EQ(ListsLeft(), std::vector<fs::path>{ListPath()});
}

// Gathered records reach the file on their own once enough have come
// together, so a large collection never waits in memory.
TEST_F(PathListTest, GatheredRecordsAreWrittenWhenEnoughHaveComeTogether) {
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    const fs::path path = "/music/" + std::string(100, 'n') + ".mp3";
    std::size_t written = 0;
    int added = 0;
    while (written == 0 && added < 10000) {
        ASSERT_TRUE(organizer.AddFile(path));
        ++added;
        written = fs::file_size(ListPath());
    }
    EXPECT_GT(written, 0u);
    EXPECT_LT(added, 10000);
    EXPECT_EQ(written % (2 * (path.native().size() + 1)), 0u) << "only whole records";
    EXPECT_EQ(Collected().size(), static_cast<std::size_t>(added));
}

// --- Settings and log ------------------------------------------------------

TEST_F(PathListTest, EmptyTargetFolderKeepsThePreviousOne) {
    organizer.SetTargetFolder("/target");
    organizer.SetTargetFolder("");
    EXPECT_EQ(organizer.GetTargetFolder(), fs::path("/target"));
}

TEST_F(PathListTest, PostLogReachesTheSinkOfTheRunOrNobody) {
    organizer.PostLog(L"before any run");
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.PostLog(L"移动 a");
    EXPECT_EQ(sink.lines, std::vector<std::wstring>{L"移动 a"});
}

} // namespace
