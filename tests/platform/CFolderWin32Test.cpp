/*
 * Checks CFolder and the rules for file names on Windows, where names match whatever their case
 * and an open handle can keep an entry from being renamed or deleted. The folder tests lay out a
 * temporary folder, open a CFolder in it, and check both what the calls report and what is then on
 * disk; Open, OpenChild and MoveInto return an error code, so EXPECT_FALSE on them means success.
 * The name tests put sample names straight to IsNameAcceptable and need no folder.
 */
#include "platform/CFolder.h"
#include "platform/FileSystem.h"
#include "tests/support/SecondVolume.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

using platform::CFolder;
using platform::EntryKind;

// The create flag is off, so a test that has not made its folder first fails here instead of
// working in a new, empty one.
CFolder OpenFolder(const fs::path& path) {
    CFolder folder;
    bool created = false;
    EXPECT_FALSE(folder.Open(path, false, created)) << path.string();
    return folder;
}

TEST(CFolderWin32, MakesAndEntersChildFoldersButNeverAFile) {
    TempDir dir;
    dir.WriteFile(L"\u6b4c\u624b.mp3", "x");
    CFolder root = OpenFolder(dir.Path());

    CFolder child;
    bool created = false;
    ASSERT_FALSE(root.OpenChild(L"\u6b4c\u624b", true, created, child));
    EXPECT_TRUE(created);
    EXPECT_TRUE(fs::is_directory(dir / L"\u6b4c\u624b"));
    ASSERT_FALSE(root.OpenChild(L"\u6b4c\u624b", true, created, child));
    EXPECT_FALSE(created) << "an existing folder is entered, not made again";
    EXPECT_EQ(root.OpenChild(L"\u6b4c\u624b.mp3", true, created, child),
              std::errc::not_a_directory);
    EXPECT_EQ(root.OpenChild(L"missing", false, created, child),
              std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(CFolderWin32, InspectTellsKindAndIdentity) {
    TempDir dir;
    dir.WriteFile("a.mp3", "x");
    dir.MakeFolder("Band");
    CFolder root = OpenFolder(dir.Path());

    const auto file = root.Inspect(L"A.MP3");
    ASSERT_TRUE(file.has_value()) << "names are found whatever their case";
    EXPECT_EQ(file->kind, EntryKind::RegularFile);
    // Looked up by path under the stored spelling, the file must have the same identity as when
    // asked for as A.MP3.
    EXPECT_EQ(platform::InspectEntry(dir / "a.mp3")->identity, file->identity);
    ASSERT_TRUE(root.Inspect(L"Band").has_value());
    EXPECT_EQ(root.Inspect(L"Band")->kind, EntryKind::Folder);
    EXPECT_FALSE(root.Inspect(L"missing").has_value());
}

// A folder held open cannot be renamed away or replaced while a run uses it.
TEST(CFolderWin32, HeldFolderCannotBeRenamedAway) {
    TempDir dir;
    dir.MakeFolder("target");
    // Has to stay alive until after MoveFileExW, since it is the open folder that makes the rename
    // fail.
    CFolder target = OpenFolder(dir / "target");
    EXPECT_FALSE(MoveFileExW((dir / "target").c_str(), (dir / "elsewhere").c_str(), 0));
    EXPECT_TRUE(fs::is_directory(dir / "target"));
}

TEST(CFolderWin32, MoveIntoNeverReplacesAndRefusesWhatIsNoFile) {
    TempDir dir;
    const fs::path from = dir.WriteFile("src/a.mp3", "mine");
    dir.WriteFile("dst/taken.mp3", "theirs");
    dir.MakeFolder("dst/folder.mp3");
    dir.MakeFolder("src/sub");
    CFolder dst = OpenFolder(dir / "dst");

    EXPECT_EQ(dst.MoveInto(from.native(), L"taken.mp3"), std::errc::file_exists);
    // The same entry as taken.mp3, as Windows compares names without case.
    EXPECT_EQ(dst.MoveInto(from.native(), L"TAKEN.MP3"), std::errc::file_exists);
    EXPECT_EQ(dst.MoveInto(from.native(), L"folder.mp3"), std::errc::file_exists);
    EXPECT_EQ(dst.MoveInto((dir / "src" / "sub").native(), L"sub"),
              std::errc::operation_not_supported);
    EXPECT_EQ(dst.MoveInto(from.native(), L"bad?.mp3"), std::errc::invalid_argument);
    // Works only if the refusals above left the source where it was.
    ASSERT_FALSE(dst.MoveInto(from.native(), L"\u6807\u9898.mp3"));

    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadAll(dir / "dst" / L"\u6807\u9898.mp3"), "mine");
    EXPECT_EQ(ReadAll(dir / "dst" / "taken.mp3"), "theirs");
}

TEST(CFolderWin32, MoveIntoAcrossVolumesLeavesNoPrivateCopy) {
    std::string whyNot;
    const std::optional<fs::path> volume = SecondVolume(whyNot);
    if (!volume) {
        GTEST_SKIP() << whyNot;
    }
    TempDir other(*volume);
    TempDir disk;
    const fs::path from = other.WriteFile("a.mp3", std::string(100000, 'z'));
    CFolder dst = OpenFolder(disk.Path());

    ASSERT_FALSE(dst.MoveInto(from.native(), L"b.mp3"));

    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadAll(disk / "b.mp3"), std::string(100000, 'z'));
    // Lists the whole folder, so a leftover copy is caught under whatever name it has.
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(disk.Path())) {
        names.push_back(entry.path().filename().native());
    }
    EXPECT_EQ(names, std::vector<std::wstring>{L"b.mp3"});
}

TEST(CFolderWin32, RemovesOnlyOldPrivateCopiesNoMoveHolds) {
    TempDir dir;
    // Two hours back is old enough for a copy to be removed; new999 keeps its fresh time and must
    // stay for that reason alone.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const char* name : {".tunebrisk-abc123.part", ".tunebrisk-held01.part",
                             ".tunebrisk-new999.part", ".tunebrisk-abc.part", "song.part"}) {
        dir.WriteFile(name, "partial");
        if (std::string(name) != ".tunebrisk-new999.part") {
            fs::last_write_time(dir / name, old);
        }
    }
    // Shares reading but not deletion, so the file cannot be deleted while this handle is open.
    HANDLE holder = CreateFileW((dir / ".tunebrisk-held01.part").c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    CFolder folder = OpenFolder(dir.Path());

    // Only abc123 meets every condition: six characters, old and not held. The name with abc is
    // too short, and song.part lacks the prefix.
    EXPECT_EQ(folder.RemoveAbandonedCopies(), 1);
    CloseHandle(holder);

    EXPECT_FALSE(fs::exists(dir / ".tunebrisk-abc123.part"));
    for (const char* kept :
         {".tunebrisk-held01.part", ".tunebrisk-new999.part", ".tunebrisk-abc.part", "song.part"}) {
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    }
}

struct NameCase {
    const wchar_t* name;
    bool acceptable;
};

// In C++20 u8string yields char8_t, which a char stream does not print, so the cast passes the
// UTF-8 bytes on as they are.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << reinterpret_cast<const char*>(fs::path(c.name).u8string().c_str());
}

class IsNameAcceptableWin32 : public ::testing::TestWithParam<NameCase> {};

// Names Windows refuses or changes behind the program's back are refused, so
// that the dry run and the real run agree on them.
TEST_P(IsNameAcceptableWin32, FollowsTheRulesOfWindowsNames) {
    EXPECT_EQ(platform::IsNameAcceptable(GetParam().name), GetParam().acceptable)
        << fs::path(GetParam().name).string();
}

// A reserved device name is refused whatever its case and even with an extension, as Com1 and
// nul.mp3 show, but Console merely begins with one and COM0 is not taken as one. A final dot or
// space is refused because Windows strips it, so "Live." would become "Live".
INSTANTIATE_TEST_SUITE_P(
    Names, IsNameAcceptableWin32,
    ::testing::Values(NameCase{L"Band - Song.mp3", true}, NameCase{L"\u6b4c\u624b", true},
                      NameCase{L".hack", true}, NameCase{L"a:b", false}, NameCase{L"a?b", false},
                      NameCase{L"a*b", false}, NameCase{L"a<b>", false}, NameCase{L"a|b", false},
                      NameCase{L"a\"b", false}, NameCase{L"a\\b", false}, NameCase{L"a/b", false},
                      NameCase{L"tab\tname", false}, NameCase{L"Live.", false},
                      NameCase{L"Live ", false}, NameCase{L"CON", false},
                      NameCase{L"nul.mp3", false}, NameCase{L"Com1", false},
                      NameCase{L"COM0", true}, NameCase{L"Console", true}, NameCase{L"", false},
                      NameCase{L".", false}, NameCase{L"..", false}));

TEST(IsNameAcceptableWin32, LongestNameIs255Characters) {
    EXPECT_TRUE(platform::IsNameAcceptable(std::wstring(255, L'x')));
    EXPECT_FALSE(platform::IsNameAcceptable(std::wstring(256, L'x')));
    // Windows hides a file by an attribute, whatever its name begins with.
    EXPECT_FALSE(platform::LeadingDotHidesName());
}

} // namespace
