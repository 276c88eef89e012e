/*
 * Checks how POSIX paths, which are plain bytes, become wide text and come back, and how the
 * temporary folder is chosen. The first test follows one file from folder listing to wide text,
 * UTF-16 record and back to a path that must open the same file. The TMPDIR tests change the
 * environment of the whole process, so they run on a fixture that restores it.
 */
#include "platform/FolderSearch.h"
#include "platform/PathText.h"
#include "platform/TempFolder.h"
#include "platform/TextCodec.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using platform::PathToWide;
using platform::WideToPath;

TEST(PathText, NameThatIsNotUtf8SurvivesTheWayThroughThePathList) {
    TempDir dir;
    // The first 0xE9 is followed by a space and so is not valid UTF-8, while the last three bytes
    // of the stem are a valid character. Both kinds must survive in one name.
    const std::string name = "caf\xe9 \xff\xfe \xe9\x9f\xb3.mp3";
    dir.WriteFile(name, "tune");

    std::error_code ec;
    const auto entries = platform::ListFolder(dir.Path(), ec);
    ASSERT_FALSE(ec);
    ASSERT_EQ(entries.size(), 1u);

    const std::wstring wide = PathToWide(dir.Path() / entries[0].name);
    // An invalid byte is carried as 0xDC00 plus its value, here 0xDC00 + 0xE9 = 0xDCE9.
    EXPECT_NE(wide.find(static_cast<wchar_t>(0xDCE9)), std::wstring::npos);
    const std::u16string record = platform::WideToUtf16(wide);
    const fs::path back = WideToPath(platform::Utf16ToWide(record));

    EXPECT_EQ(back.native(), (dir / name).native());
    std::ifstream in(back, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "tune");
}

TEST(PathText, ValidNamesBecomeTheirCharacters) {
    EXPECT_EQ(PathToWide("/music/\xe5\x85\xb6\xe4\xbb\x96/a.mp3"), L"/music/\u5176\u4ed6/a.mp3");
    EXPECT_EQ(WideToPath(L"/music/\u5176\u4ed6/a.mp3").native(),
              "/music/\xe5\x85\xb6\xe4\xbb\x96/a.mp3");
}

// Sets TMPDIR for one test and puts the old value back afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    ScopedEnv saved{"TMPDIR"};
};

TEST_F(TempFolderTest, TakesTmpdirWhenItNamesAFolder) {
    TempDir dir;
    setenv("TMPDIR", dir.Path().c_str(), 1);
    EXPECT_EQ(platform::GetTempFolder(), dir.Path());
}

TEST_F(TempFolderTest, FallsBackToTmpOtherwise) {
    TempDir dir;
    const fs::path file = dir.WriteFile("file", "x");
    // Each value is set but names no usable folder: nothing there, a plain file, a relative path,
    // an empty text.
    for (const std::string& value :
         {(dir / "missing").native(), file.native(), std::string("relative"), std::string()}) {
        SCOPED_TRACE(value);
        setenv("TMPDIR", value.c_str(), 1);
        EXPECT_EQ(platform::GetTempFolder(), fs::path("/tmp"));
    }
    unsetenv("TMPDIR");
    EXPECT_EQ(platform::GetTempFolder(), fs::path("/tmp"));
}

} // namespace
