/*
 * Lists real temporary folders on Windows and checks names, order and attribute flags. The entries
 * are made first, their attributes are set through the Win32 call, and the listing is then
 * compared by position. Long paths are made and removed through the platform layer, one folder at
 * a time.
 */
#include "platform/FileSystem.h"
#include "platform/FolderSearch.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

using platform::FolderEntry;
using platform::ListFolder;

// A failed ASSERT returns from this helper only; the calling test records the failure and goes on.
void SetAttributes(const fs::path& path, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes)) << GetLastError();
}

struct Expected {
    std::wstring name;
    bool isFolder;
    bool isHidden;
    bool isSystem;
};

// Windows marks hidden and system entries by attributes, whatever their
// names. (A leading dot means nothing to Windows; Wine marks such names
// hidden, which the listing reports as it finds it.) Entries come in the order of their
// upper-cased names, as NTFS keeps them.
TEST(ListFolderWin32, TakesHiddenAndSystemFromAttributesInCaseFreeOrder) {
    TempDir dir;
    dir.WriteFile("b.mp3", "b");
    dir.WriteFile("A.mp3", "a");
    dir.WriteFile("c.TXT", "c");
    dir.WriteFile(".dotted.mp3", "d");
    SetAttributes(dir.WriteFile("hidden.mp3", "h"), FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(dir.WriteFile("desktop.ini", "s"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    SetAttributes(dir.MakeFolder("Sys"), FILE_ATTRIBUTE_SYSTEM);
    dir.MakeFolder("album");
    dir.WriteFile(L"\u97f3\u4e50.mp3", "chinese");

    std::error_code ec;
    const std::vector<FolderEntry> entries = ListFolder(dir.Path(), ec);

    ASSERT_FALSE(ec) << ec.message();
    // The expected flag for the dotted name is read back from the system, because it differs
    // between Windows and Wine.
    const bool dotHidden =
        (GetFileAttributesW((dir / ".dotted.mp3").c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
    // Upper-casing decides the order: Sys compares as SYS and so follows HIDDEN.MP3, whereas plain
    // code unit order would put it before album. In the same way album falls between A.mp3 and
    // b.mp3.
    const std::vector<Expected> expected{
        {L".dotted.mp3", false, dotHidden, false},
        {L"A.mp3", false, false, false},
        {L"album", true, false, false},
        {L"b.mp3", false, false, false},
        {L"c.TXT", false, false, false},
        {L"desktop.ini", false, true, true},
        {L"hidden.mp3", false, true, false},
        {L"Sys", true, false, true},
        {L"\u97f3\u4e50.mp3", false, false, false},
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].isFolder, expected[i].isFolder);
        EXPECT_EQ(entries[i].isHidden, expected[i].isHidden);
        EXPECT_EQ(entries[i].isSystem, expected[i].isSystem);
        EXPECT_FALSE(entries[i].isSymlink);
    }
}

TEST(ListFolderWin32, ReadOnlyFolderIsStillAFolder) {
    TempDir dir;
    SetAttributes(dir.MakeFolder("locked"), FILE_ATTRIBUTE_READONLY);
    std::error_code ec;
    const std::vector<FolderEntry> entries = ListFolder(dir.Path(), ec);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].isFolder);
    // Windows can refuse to remove a read-only folder, so the attribute is cleared before the
    // TempDir goes away.
    SetAttributes(dir / "locked", FILE_ATTRIBUTE_NORMAL);
}

// Paths past MAX_PATH (260 characters) are listed like any other; the
// folders are made by the platform layer, which handles such paths.
TEST(ListFolderWin32, ListsAFolderBeyondMaxPath) {
    TempDir dir;
    fs::path deep = dir.Path();
    for (int i = 0; i < 4; ++i) {
        // Each turn adds a separator and 80 equal letters, from a to d, so four levels add 324
        // characters and pass 260 whatever the length of the temporary path. Each single name
        // stays well below the 255 characters NTFS allows.
        deep /= std::wstring(80, static_cast<wchar_t>(L'a' + i));
        ASSERT_TRUE(platform::CreateOneFolder(deep));
    }
    ASSERT_GT(deep.native().size(), static_cast<std::size_t>(MAX_PATH));
    ASSERT_TRUE(platform::CreateOneFolder(deep / L"album"));

    std::error_code ec;
    const std::vector<FolderEntry> entries = ListFolder(deep, ec);

    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, L"album");
    EXPECT_TRUE(platform::RemoveEmptyFolder(deep / L"album"));
    // Folders must be empty to be removed, so this goes from the deepest one upwards and ends with
    // deep back at the TempDir's own path.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(platform::RemoveEmptyFolder(deep));
        deep = deep.parent_path();
    }
}

} // namespace
