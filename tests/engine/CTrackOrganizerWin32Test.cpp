#include "engine/CLogSink.h"
#include "engine/CTrackOrganizer.h"
#include "platform/PathText.h"
#include "tests/engine/PathListFixture.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/SecondVolume.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;

// Chinese text and a character outside the Basic Multilingual Plane, which
// UTF-16 holds as a surrogate pair.
fs::path UnusualName() {
    return L"in\\\u97f3\u4e50 \U0001D11E.mp3";
}

namespace {

using pathlist::PathListTest;
using pathlist::Touch;

void SetAttributes(const fs::path& path, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes)) << GetLastError();
}

// Windows says by attributes which entries are hidden or belong to the
// system; the scan skips those, whatever their names, and visits the rest
// in the order of their upper-cased names.
TEST_F(PathListTest, AddFolderSkipsHiddenAndSystemEntriesByAttribute) {
    const fs::path root = tmp / "src";
    for (const wchar_t* rel : {L"b.mp3", L"A.mp3", L"Sub\\x.mp3", L"hidden.mp3",
                               L"Hidden Folder\\y.mp3", L"System\\z.mp3", L"\u97f3\u4e50.mp3"}) {
        Touch(root / rel);
    }
    SetAttributes(root / L"hidden.mp3", FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(root / L"Hidden Folder", FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(root / L"System", FILE_ATTRIBUTE_SYSTEM);
    ASSERT_TRUE(organizer.OpenPathList(&sink));

    organizer.AddFolder(root);

    const std::vector<fs::path> expected{root / L"A.mp3", root / L"b.mp3", root / L"Sub\\x.mp3",
                                         root / L"\u97f3\u4e50.mp3"};
    EXPECT_EQ(Collected(), expected);
}

// A chosen folder is scanned even when it is hidden itself.
TEST_F(PathListTest, ChosenFolderWithTheHiddenAttributeIsScanned) {
    Touch(tmp / L"chosen" / L"a.mp3");
    SetAttributes(tmp / L"chosen", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.AddFolder(tmp / L"chosen");
    EXPECT_EQ(Collected(), std::vector<fs::path>{tmp / L"chosen" / L"a.mp3"});
}

TagFields Artist(std::wstring artist) {
    return TagFields{L"", std::move(artist), L"", L"", L""};
}

// A drive root as the target keeps its one separator.
TEST(MakeFolderPathWin32, DriveRootTargetGivesFoldersRightBelowIt) {
    CTrackOrganizer organizer;
    organizer.SetFolderRule(L"Artist");
    for (const wchar_t* target : {L"D:\\", L"D:\\\\"}) {
        organizer.SetTargetFolder(target);
        EXPECT_EQ(organizer.MakeFolderPath(Artist(L"\u6b4c\u624b")).native(), L"D:\\\u6b4c\u624b");
    }
    organizer.SetTargetFolder(L"D:\\Music\\");
    EXPECT_EQ(organizer.MakeFolderPath(Artist(L"Band")).native(), L"D:\\Music\\Band");
}

class RecordingSink : public CLogSink {
public:
    void PostLogLine(const std::wstring& line) override { lines.push_back(line); }
    std::vector<std::wstring> lines;
};

// Sorting straight into the root of another drive: the folders are made
// right below the root, and the log names them with one separator.
TEST(MoveTracksWin32, SortsIntoTheRootOfAnotherDrive) {
    std::string whyNot;
    const std::optional<fs::path> volume = SecondVolume(whyNot);
    if (!volume || volume->root_path() != *volume) {
        GTEST_SKIP() << "TUNEBRISK_TEST_SECOND_VOLUME names no drive root";
    }
    const fs::path root = *volume;
    // A name of this run's own, so that nothing else on the drive is touched.
    const std::string artist = "Band " + std::to_string(GetCurrentProcessId());
    TempDir dir;
    const fs::path a = dir.WriteFile("a.mp3", MakeTaggedMp3("Song", artist, ""));
    CTrackOrganizer organizer;
    RecordingSink sink;
    ScopedEnv tmp{kTempFolderVariable};
    tmp.SetPath(dir.Path());
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.SetTargetFolder(root);
    organizer.SetFolderRule(L"Artist");
    organizer.SetRenameRule(L"%Title");
    ASSERT_TRUE(organizer.MakeTrackEntry(a));

    organizer.MoveTracks();

    const fs::path band = root / artist;
    EXPECT_TRUE(fs::exists(band / L"Song.mp3"));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(sink.lines,
              std::vector<std::wstring>{L"\u79fb\u52a8\u6587\u4ef6 \"" + a.native() +
                                        L"\" \u5230 \"" + band.native() + L"\" \u6210\u529f"});
    std::error_code ec;
    fs::remove_all(band, ec);
    fs::remove(root / L"\u5176\u4ed6", ec);
}

// The run's own folder cannot be made where the temporary folder names a
// file: the run is refused with a line, and nothing is made.
TEST_F(PathListTest, TemporaryFolderBelowAFileRefusesTheRun) {
    const fs::path file = tmp.WriteFile("file", "x");
    ScopedEnv broken{kTempFolderVariable};
    broken.SetPath(file / "below");
    EXPECT_FALSE(organizer.OpenPathList(&sink));
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(
        sink.lines[0].rfind(L"\u65e0\u6cd5\u521b\u5efa\u8def\u5f84\u5217\u8868\u6587\u4ef6", 0),
        0u);
    EXPECT_FALSE(organizer.AddFile("/m/a.mp3"));
    EXPECT_EQ(ReadAll(file), "x");
}

// A file that another program holds open cannot be read by a reader that
// asks for it unshared; it gets no plan and stays where it is.
TEST_F(PathListTest, TagFileHeldOpenByAnotherProgramIsNotPlanned) {
    const fs::path a = tmp.WriteFile("in/a.mp3", MakeTaggedMp3("Song", "Band", ""));
    HANDLE player = CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(player, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.SetTargetFolder(tmp / "out");
    organizer.SetFolderRule(L"Artist");
    organizer.SetRenameRule(L"%Title");
    EXPECT_FALSE(organizer.MakeTrackEntry(a));
    CloseHandle(player);
    EXPECT_TRUE(organizer.MakeTrackEntry(a));
}

// Sorting a sorted library again, with tag text that now differs in case:
// the planned name is the file's own name on a case-insensitive volume, so
// the file is moved onto itself (Windows shows the new case) and counted as
// moved; another file whose name differs only in case is never replaced.
TEST(MoveTracksWin32, NamesThatDifferOnlyInCase) {
    TempDir dir;
    const fs::path target = dir / "target";
    const fs::path own = dir.WriteFile("target/Band/band - song.mp3", "A");
    const fs::path other = dir.WriteFile("in/b.mp3", "B");
    const fs::path taken = dir.WriteFile("target/Band/solo - tune.mp3", "C");
    CTrackOrganizer organizer;
    RecordingSink sink;
    ScopedEnv tmp{kTempFolderVariable};
    tmp.SetPath(dir.Path());
    ASSERT_TRUE(organizer.OpenPathList(&sink));
    organizer.SetTargetFolder(target);
    for (const auto& [source, name] :
         {std::pair{own, L"Band - Song.mp3"}, std::pair{other, L"Solo - Tune.mp3"}}) {
        auto entry = std::make_unique<TrackEntry>();
        entry->sourcePath = source.native();
        entry->destinationFolder = (target / "Band").native();
        entry->newFileName = name;
        entry->extension = L"mp3";
        organizer.GetTrackList().AddTrack(std::move(entry));
    }

    organizer.MoveTracks();

    const std::wstring moved = L"\u79fb\u52a8\u6587\u4ef6 \"";
    EXPECT_EQ(sink.lines, (std::vector<std::wstring>{
                              moved + own.native() + L"\" \u5230 \"" + (target / "Band").native() +
                                  L"\" \u6210\u529f",
                              moved + other.native() + L"\" \u5230 \"" +
                                  (target / L"\u5176\u4ed6").native() + L"\" \u6210\u529f"}));
    EXPECT_EQ(ReadAll(target / "Band" / "Band - Song.mp3"), "A");
    EXPECT_EQ(ReadAll(taken), "C");
    EXPECT_EQ(ReadAll(target / L"\u5176\u4ed6" / "b.mp3"), "B");
}

} // namespace
