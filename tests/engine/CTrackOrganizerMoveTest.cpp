#include "engine/CLogSink.h"
#include "engine/CTrackOrganizer.h"
#include "platform/PathText.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SecondVolume.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RecordingSink : public CLogSink {
public:
    void PostLogLine(const std::wstring& line) override {
        lines.push_back(line);
        if (onLine) {
            onLine();
        }
    }
    std::vector<std::wstring> lines;
    std::function<void()> onLine;
};

std::wstring W(const fs::path& path) {
    return platform::PathToWide(path);
}

std::wstring Moved(const fs::path& source, const fs::path& folder) {
    return L"移动文件 \"" + W(source) + L"\" 到 \"" + W(folder) + L"\" 成功";
}

std::wstring Failed(const fs::path& source) {
    return L"移动文件 \"" + W(source) + L"\" 失败";
}

TEST(CreateFolderTest, CreatesAtMostTwoLevels) {
    TempDir dir;
    EXPECT_TRUE(CTrackOrganizer::CreateFolder(dir.Path()));
    EXPECT_TRUE(CTrackOrganizer::CreateFolder(dir / "one"));
    EXPECT_TRUE(fs::is_directory(dir / "one"));
    EXPECT_TRUE(CTrackOrganizer::CreateFolder(dir / "a" / "b"));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
    EXPECT_FALSE(CTrackOrganizer::CreateFolder(dir / "x" / "y" / "z"));
    EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(CreateFolderTest, AnExistingFileCountsAsFound) {
    TempDir dir;
    const fs::path file = dir.WriteFile("taken", "data");
    EXPECT_TRUE(CTrackOrganizer::CreateFolder(file));
    EXPECT_EQ(ReadAll(file), "data");
}

// Moves hand-made track entries, so that each failure can be set up exactly.
class MoveTracksTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_tmpDirEnv.SetPath(m_dir.Path());
        ASSERT_TRUE(m_organizer.OpenPathList(&m_sink));
        m_organizer.SetTargetFolder(m_target);
        m_organizer.SetFolderRule(L"Artist");
        m_organizer.SetRenameRule(L"%Artist - %Title");
        m_organizer.SetTagOrder(true);
    }

    void Plan(const fs::path& source, const fs::path& folder, const std::wstring& name) {
        auto entry = std::make_unique<TrackEntry>();
        entry->sourcePath = source.native();
        entry->destinationFolder = folder.native();
        entry->newFileName = name;
        entry->extension = L"mp3";
        m_organizer.GetTrackList().AddTrack(std::move(entry));
    }

    fs::path Source(const std::string& name, const std::string& content = "music") {
        return m_dir.WriteFile("src/" + name, content);
    }

    TempDir m_dir;
    fs::path m_target = m_dir / "target";
    fs::path m_other = m_target / u8"其他";
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
    RecordingSink m_sink;
    CTrackOrganizer m_organizer;
};

TEST_F(MoveTracksTest, EmptyListMakesOnlyTheOtherFolder) {
    m_organizer.MoveTracks();
    EXPECT_TRUE(fs::is_directory(m_other));
    EXPECT_TRUE(m_sink.lines.empty());
}

TEST_F(MoveTracksTest, MovesAsPlannedAndMakesTwoLevels) {
    const fs::path a = Source("a.mp3", "A");
    Plan(a, m_target / "Band" / "Live", L"Band - Song.mp3");
    m_organizer.MoveTracks();
    EXPECT_EQ(ReadAll(m_target / "Band" / "Live" / "Band - Song.mp3"), "A");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(m_sink.lines, std::vector<std::wstring>{Moved(a, m_target / "Band" / "Live")});
}

TEST_F(MoveTracksTest, CollisionSendsTheSecondFileToTheOtherFolder) {
    const fs::path a = Source("a.mp3", "A");
    const fs::path b = Source("b.mp3", "B");
    Plan(a, m_target / "Band", L"Band - Song.mp3");
    Plan(b, m_target / "Band", L"Band - Song.mp3");
    m_organizer.MoveTracks();
    EXPECT_EQ(ReadAll(m_target / "Band" / "Band - Song.mp3"), "A");
    EXPECT_EQ(ReadAll(m_other / "b.mp3"), "B");
    EXPECT_EQ(m_sink.lines,
              (std::vector<std::wstring>{Moved(a, m_target / "Band"), Moved(b, m_other)}));
}

TEST_F(MoveTracksTest, PresentNameTakenInTheOtherFolderTooLeavesTheFile) {
    const fs::path a = Source("a.mp3", "A");
    m_dir.WriteFile("target/Band/Band - Song.mp3", "existing");
    m_dir.WriteFile(u8"target/其他/a.mp3", "other existing");
    Plan(a, m_target / "Band", L"Band - Song.mp3");
    m_organizer.MoveTracks();
    EXPECT_EQ(ReadAll(a), "A");
    EXPECT_EQ(ReadAll(m_target / "Band" / "Band - Song.mp3"), "existing");
    EXPECT_EQ(ReadAll(m_other / "a.mp3"), "other existing");
    EXPECT_EQ(m_sink.lines, std::vector<std::wstring>{Failed(a)});
}

TEST_F(MoveTracksTest, FolderThatCannotBeMadeOrNameRefusedTakesTheFallback) {
    const fs::path a = Source("a.mp3", "A");
    const fs::path b = Source("b.mp3", "B");
    const fs::path c = Source("c.mp3", "C");
    m_dir.WriteFile("target/AsFile", "not a folder");
    const std::wstring tooLong(300, L'x');
    Plan(a, m_target / platform::WideToPath(tooLong), L"Band - Song.mp3");
    Plan(b, m_target / "Band", tooLong + L".mp3");
    Plan(c, m_target / "AsFile", L"Band - Song.mp3");
    m_organizer.MoveTracks();
    EXPECT_EQ(ReadAll(m_other / "a.mp3"), "A");
    EXPECT_EQ(ReadAll(m_other / "b.mp3"), "B");
    EXPECT_EQ(ReadAll(m_other / "c.mp3"), "C");
    EXPECT_EQ(ReadAll(m_target / "AsFile"), "not a folder");
    EXPECT_EQ(m_sink.lines,
              (std::vector<std::wstring>{Moved(a, m_other), Moved(b, m_other), Moved(c, m_other)}));
}

TEST_F(MoveTracksTest, MissingSourceIsReportedAndTheRunGoesOn) {
    const fs::path gone = m_dir / "src" / "gone.mp3";
    const fs::path a = Source("a.mp3", "A");
    Plan(gone, m_target / "Band", L"x.mp3");
    Plan(a, m_target / "Band", L"y.mp3");
    m_organizer.MoveTracks();
    EXPECT_EQ(m_sink.lines, (std::vector<std::wstring>{Failed(gone), Moved(a, m_target / "Band")}));
}

TEST_F(MoveTracksTest, TargetWithoutParentFailsEveryFile) {
    const fs::path target = m_dir / "no" / "such" / "target";
    m_organizer.SetTargetFolder(target);
    const fs::path a = Source("a.mp3", "A");
    Plan(a, target / "Band", L"x.mp3");
    m_organizer.MoveTracks();
    EXPECT_EQ(ReadAll(a), "A");
    EXPECT_FALSE(fs::exists(m_dir / "no"));
    EXPECT_EQ(m_sink.lines, std::vector<std::wstring>{Failed(a)});
}

TEST_F(MoveTracksTest, NameClimbingOutOfTheTargetTakesTheFallback) {
    const fs::path a = Source("a.mp3", "A");
    const fs::path b = Source("b.mp3", "B");
    Plan(a, m_target / "Band", L"../../escaped.mp3");
    Plan(b, m_target / "Band", L"..");
    m_organizer.MoveTracks();
    EXPECT_FALSE(fs::exists(m_dir / "escaped.mp3"));
    EXPECT_FALSE(fs::exists(m_target / "Band")) << "no folder is made for a refused destination";
    EXPECT_EQ(ReadAll(m_other / "a.mp3"), "A");
    EXPECT_EQ(ReadAll(m_other / "b.mp3"), "B");
}

TEST_F(MoveTracksTest, FileAlreadyInPlaceStays) {
    const fs::path placed = m_dir.WriteFile("target/Band/Band - Song.mp3", "A");
    const fs::path fallen = m_dir.WriteFile(u8"target/其他/b.mp3", "B");
    Plan(placed, m_target / "Band", L"Band - Song.mp3");
    // A second sort of a collision that went to the other folder the first time.
    Plan(fallen, m_target / "Band", L"Band - Song.mp3");
    m_organizer.MoveTracks();
    EXPECT_EQ(ReadAll(placed), "A");
    EXPECT_EQ(ReadAll(fallen), "B");
    EXPECT_EQ(m_sink.lines, (std::vector<std::wstring>{Moved(placed, m_target / "Band"),
                                                       Moved(fallen, m_other)}));
}

TEST_F(MoveTracksTest, VanishedFileAtItsOwnPlaceIsReportedAsFailed) {
    const fs::path gone = m_target / "Band" / "Band - Song.mp3";
    fs::create_directories(gone.parent_path());
    Plan(gone, m_target / "Band", L"Band - Song.mp3");
    m_organizer.MoveTracks();
    EXPECT_EQ(m_sink.lines, std::vector<std::wstring>{Failed(gone)});
}

TEST_F(MoveTracksTest, StopRequestEndsTheRunBetweenTwoFiles) {
    const fs::path a = Source("a.mp3", "A");
    const fs::path b = Source("b.mp3", "B");
    Plan(a, m_target / "Band", L"x.mp3");
    Plan(b, m_target / "Band", L"y.mp3");
    m_sink.onLine = [this] { m_organizer.RequestStop(); };
    m_organizer.MoveTracks();
    EXPECT_EQ(m_sink.lines, std::vector<std::wstring>{Moved(a, m_target / "Band")});
    EXPECT_EQ(ReadAll(b), "B");
}

// Tag values that try to leave the target folder, planned from real files.
TEST_F(MoveTracksTest, TraversalInTagsNeverLeavesTheTarget) {
    m_organizer.SetFolderRule(L"Artist|Album");
    const std::vector<std::string> attempts = {"..", "../x", "/etc/x", "../../..", "."};
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const fs::path file = Source("t" + std::to_string(i) + ".mp3",
                                     MakeTaggedMp3(attempts[i], attempts[i], attempts[i]));
        ASSERT_TRUE(m_organizer.MakeTrackEntry(file));
    }
    m_organizer.MoveTracks();
    std::size_t found = 0;
    for (const auto& item : fs::recursive_directory_iterator(m_dir.Path())) {
        if (item.is_regular_file() && item.path().extension() == ".mp3") {
            ++found;
            const fs::path relative = item.path().lexically_relative(m_target);
            EXPECT_FALSE(relative.empty() || *relative.begin() == "..") << item.path();
        }
    }
    EXPECT_EQ(found, attempts.size());
    EXPECT_TRUE(fs::exists(m_target / "__" / "__" / "__ - __.mp3"));
    EXPECT_TRUE(fs::exists(m_target / "_etc_x" / "_etc_x" / "_etc_x - _etc_x.mp3"));
}

// A move from another volume (another filesystem on POSIX), which the
// system cannot rename and which must be copied and checked.
TEST_F(MoveTracksTest, MovesAcrossVolumes) {
    std::string whyNot;
    const std::optional<fs::path> volume = SecondVolume(whyNot);
    if (!volume) {
        GTEST_SKIP() << whyNot;
    }
    TempDir other(*volume);
    const std::string body(100000, 'z');
    const fs::path a = other.WriteFile("a.mp3", MakeTaggedMp3("Song", "Band", "", body));
    ASSERT_TRUE(m_organizer.MakeTrackEntry(a));
    m_organizer.MoveTracks();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(ReadAll(m_target / "Band" / "Band - Song.mp3"),
              MakeTaggedMp3("Song", "Band", "", body));
    EXPECT_EQ(m_sink.lines, std::vector<std::wstring>{Moved(a, m_target / "Band")});
}

} // namespace
