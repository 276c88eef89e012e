#include "platform/FileSystem.h"
#include "tests/support/SecondVolume.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

using platform::MoveFileNoReplace;

std::vector<std::wstring> Names(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().native());
    }
    return names;
}

// Another program's handle on a file, opened with the given sharing.
class HeldOpen {
public:
    HeldOpen(const fs::path& path, DWORD access, DWORD share)
        : m_handle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldOpen() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Names that differ in case only name one file on a case-insensitive volume:
// the move succeeds and the file stays whole. (Windows then shows the new
// case; Wine keeps the old one.)
TEST(MoveFileNoReplaceWin32, NameDifferingOnlyInCaseIsTheSameFile) {
    TempDir dir;
    const fs::path from = dir.WriteFile("song.mp3", "music");

    ASSERT_FALSE(MoveFileNoReplace(from, dir / "SONG.mp3"));

    const std::vector<std::wstring> names = Names(dir.Path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(SameIgnoringCase(names[0], L"song.mp3")) << names[0];
    EXPECT_EQ(ReadAll(dir / names[0]), "music");
}

// A different file whose name matches another only when case is ignored is
// a taken name, never replaced.
TEST(MoveFileNoReplaceWin32, OtherFileWhoseNameDiffersInCaseIsNeverReplaced) {
    TempDir dir;
    const fs::path from = dir.WriteFile("src/a.mp3", "mine");
    const fs::path taken = dir.WriteFile("dst/Song.mp3", "theirs");

    EXPECT_EQ(MoveFileNoReplace(from, dir / "dst" / "SONG.MP3"), std::errc::file_exists);

    EXPECT_EQ(ReadAll(from), "mine");
    EXPECT_EQ(ReadAll(taken), "theirs");
}

// A player that has the file open without allowing deletion keeps it where
// it is; the move fails and nothing is lost.
TEST(MoveFileNoReplaceWin32, FileHeldOpenByAnotherProgramStays) {
    TempDir dir;
    const fs::path from = dir.WriteFile("a.mp3", "playing");
    const HeldOpen player(from, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(player.IsOpen());

    EXPECT_TRUE(MoveFileNoReplace(from, dir / "b.mp3"));

    EXPECT_TRUE(fs::exists(from));
    EXPECT_FALSE(fs::exists(dir / "b.mp3"));
}

TEST(MoveFileNoReplaceWin32, MovesBeyondMaxPath) {
    TempDir dir;
    fs::path deep = dir.Path();
    for (int i = 0; i < 3; ++i) {
        deep /= std::wstring(90, static_cast<wchar_t>(L'a' + i));
        ASSERT_TRUE(platform::CreateOneFolder(deep));
    }
    const fs::path from = dir.WriteFile("a.mp3", "music");
    const fs::path to = deep / L"\u6b4c.mp3";
    ASSERT_GT(to.native().size(), static_cast<std::size_t>(MAX_PATH));

    ASSERT_FALSE(MoveFileNoReplace(from, to));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_TRUE(platform::PathExists(to));
    EXPECT_EQ(MoveFileNoReplace(to, from), std::error_code{});
    EXPECT_EQ(ReadAll(from), "music");
}

// Moves between the temporary folder's volume and a second one (a Wine drive
// mapped to another filesystem in the test command).
class CrossVolumeMove : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        const std::optional<fs::path> volume = SecondVolume(whyNot);
        if (!volume) {
            GTEST_SKIP() << whyNot;
        }
        disk = std::make_unique<TempDir>();
        other = std::make_unique<TempDir>(*volume);
    }

    std::unique_ptr<TempDir> disk;
    std::unique_ptr<TempDir> other;
};

TEST_F(CrossVolumeMove, CopiesDataAttributesAndTimeThenDeletesTheSource) {
    std::string data(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 7 + i / 4096);
    }
    const fs::path from = other->WriteFile(L"\u6b4c.mp3", data);
    fs::last_write_time(from, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    const auto time = fs::last_write_time(from);
    ASSERT_TRUE(SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_READONLY));
    const fs::path to = disk->MakeFolder(L"\u6b4c\u624b") / L"\u6807\u9898.mp3";

    ASSERT_FALSE(MoveFileNoReplace(from, to));

    EXPECT_FALSE(fs::exists(from));
    EXPECT_TRUE(ReadAll(to) == data) << "the copy differs from the source";
    EXPECT_EQ(fs::last_write_time(to), time);
    EXPECT_NE(GetFileAttributesW(to.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(Names(to.parent_path()), std::vector<std::wstring>{L"\u6807\u9898.mp3"});
    SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CrossVolumeMove, ExistingDestinationKeepsBothFilesAndLeavesNothingBehind) {
    const fs::path from = other->WriteFile("a.mp3", "mine");
    const fs::path to = disk->WriteFile("a.mp3", "theirs");

    EXPECT_EQ(MoveFileNoReplace(from, to), std::errc::file_exists);

    EXPECT_EQ(ReadAll(from), "mine");
    EXPECT_EQ(ReadAll(to), "theirs");
    EXPECT_EQ(Names(disk->Path()), std::vector<std::wstring>{L"a.mp3"});
}

TEST_F(CrossVolumeMove, MissingSourceCreatesNothing) {
    EXPECT_EQ(MoveFileNoReplace(*other / "gone.mp3", *disk / "a.mp3"),
              std::errc::no_such_file_or_directory);
    EXPECT_TRUE(fs::is_empty(disk->Path()));
}

// A program writing to the source: nothing is copied while it may change.
TEST_F(CrossVolumeMove, SourceOpenForWritingStaysAndNoCopyIsLeft) {
    const fs::path from = other->WriteFile("a.mp3", "being written");
    const HeldOpen writer(from, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.IsOpen());

    EXPECT_TRUE(MoveFileNoReplace(from, *disk / "a.mp3"));

    EXPECT_EQ(ReadAll(from), "being written");
    EXPECT_TRUE(fs::is_empty(disk->Path()));
}

// A reader that allows others to read but not to delete: the copy is made,
// the source cannot go, so the copy is taken back and one file remains.
TEST_F(CrossVolumeMove, SourceThatCannotBeDeletedTakesTheCopyBack) {
    const fs::path from = other->WriteFile("a.mp3", "mine");
    const HeldOpen reader(from, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.IsOpen());

    EXPECT_TRUE(MoveFileNoReplace(from, *disk / "a.mp3"));

    EXPECT_EQ(ReadAll(from), "mine");
    EXPECT_TRUE(fs::is_empty(disk->Path()));
}

} // namespace
