/*
 * Checks the Windows side of path text, where paths are already wide, so conversion must change
 * nothing. One test creates a file with an ill-formed name, lists it, passes the name through a
 * UTF-16 record and opens the file by the result. Another points the temporary folder variable at
 * a fresh folder and expects that folder to be reported.
 */
#include "platform/FolderSearch.h"
#include "platform/PathText.h"
#include "platform/TempFolder.h"
#include "platform/TextCodec.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

// A Windows name need not be valid UTF-16: a lone surrogate survives the way
// through the path list file and names the same file again.
TEST(PathTextWin32, NameWithALoneSurrogateSurvivesTheWayThroughThePathList) {
    TempDir dir;
    // A space follows the high surrogate, so it has no low half to pair with.
    const std::wstring name = std::wstring(L"caf\u00e9 ") + wchar_t(0xD800) + L" \u97f3.mp3";
    HANDLE file =
        CreateFileW((dir / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        GTEST_SKIP() << "this file system refuses names that are not valid UTF-16";
    }
    DWORD written = 0;
    WriteFile(file, "tune", 4, &written, nullptr);
    // The handle was opened with no sharing, so reading the file back below would fail while it is
    // still open.
    CloseHandle(file);

    std::error_code ec;
    const auto entries = platform::ListFolder(dir.Path(), ec);
    ASSERT_FALSE(ec);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, name);

    std::u16string record;
    platform::AppendNativeAsUtf16(record, (dir / entries[0].name).native());
    const fs::path back = platform::WideToPath(platform::Utf16ToWide(record));
    EXPECT_EQ(back.native(), (dir / name).native());
    std::ifstream in(back, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "tune");
}

TEST(PathTextWin32, WideTextIsTheNativeForm) {
    EXPECT_EQ(platform::PathToWide(L"D:\\\u97f3\u4e50\\a.mp3"), L"D:\\\u97f3\u4e50\\a.mp3");
    EXPECT_EQ(platform::WideToPath(L"D:\\\u5176\u4ed6").native(), L"D:\\\u5176\u4ed6");
}

// The temporary folder is what GetTempPathW reports, which follows TMP.
TEST(TempFolderWin32, FollowsTheSystemsTemporaryFolder) {
    TempDir dir;
    const fs::path folder = dir.MakeFolder(L"\u4e34\u65f6");
    ScopedEnv tmp{kTempFolderVariable};
    tmp.SetPath(folder);
    const fs::path reported = platform::GetTempFolder();
    EXPECT_EQ(fs::path(reported.native() + L"x").parent_path(), folder);
}

} // namespace
