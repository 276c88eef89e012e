#include "platform/CFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string_view>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

using platform::CFile;

std::span<const std::byte> Bytes(std::string_view text) {
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

HANDLE OpenOther(const fs::path& path, DWORD access, DWORD share) {
    return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

class CFileWin32Test : public ::testing::Test {
protected:
    TempDir dir;
    fs::path path = dir / "fileList8642.log";
};

// While the list is held, other programs may read it but not write to it.
TEST_F(CFileWin32Test, HeldFileCanBeReadButNotWrittenByOthers) {
    CFile file;
    ASSERT_FALSE(file.CreatePrivate(path));
    ASSERT_FALSE(file.Write(Bytes("record\n")));

    HANDLE reader =
        OpenOther(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) {
        CloseHandle(reader);
    }
    HANDLE writer =
        OpenOther(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

// A stale file that some other program still has open is not ours to take:
// the creation fails and the file is left as it is.
TEST_F(CFileWin32Test, StaleFileHeldOpenByAnotherProgramIsLeftAlone) {
    dir.WriteFile(path.filename(), "someone's");
    HANDLE other = OpenOther(path, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);

    CFile file;
    EXPECT_EQ(file.CreatePrivate(path), std::errc::device_or_resource_busy);
    EXPECT_FALSE(file.IsOpen());
    CloseHandle(other);

    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(file.CreatePrivate(path)) << "once closed, the stale file is replaced";
}

TEST_F(CFileWin32Test, ReadOnlyStaleFileIsReplaced) {
    dir.WriteFile(path.filename(), "left over");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));

    CFile file;
    ASSERT_FALSE(file.CreatePrivate(path));
    std::error_code ec;
    EXPECT_EQ(file.GetLength(ec), 0u);
}

} // namespace
