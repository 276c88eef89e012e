/*
 * Tests the file class through its whole life: create, write, read back, close and remove. An open
 * file holds a lock on its path, which keeps a second instance out until the first closes or
 * removes it. Most operations return an error code, where false means success; reads and length
 * queries return a number and report errors through an extra argument. Contents are also checked
 * by path, independently of the open object.
 */
#include "platform/CFile.h"

#include "tests/support/TempDir.h"

#include <array>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

using platform::CFile;

std::span<const std::byte> Bytes(std::string_view text) {
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

// Rewinds first, since writing leaves the position at the end. The 5-byte chunk forces several
// reads: 13 bytes arrive as 5, 5 and 3, then 0 ends the loop. Zero is also what a failed read
// returns, so the error code is checked afterwards to tell the two apart.
std::string ReadBack(CFile& file) {
    std::string out;
    std::array<std::byte, 5> chunk{};
    std::error_code ec;
    EXPECT_FALSE(file.Seek(0));
    while (std::size_t got = file.Read(chunk, ec)) {
        out.append(reinterpret_cast<const char*>(chunk.data()), got);
    }
    EXPECT_FALSE(ec) << ec.message();
    return out;
}

class CFileTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path path = dir / "fileList8642.log";
};

TEST_F(CFileTest, CreatesAnEmptyFileThatReadsBackWhatWasWritten) {
    CFile file;
    ASSERT_FALSE(file.CreatePrivate(path));
    ASSERT_TRUE(file.IsOpen());

    ASSERT_FALSE(file.Write(Bytes("first\n")));
    ASSERT_FALSE(file.Write(Bytes("second\n")));
    ASSERT_FALSE(file.Flush());
    EXPECT_EQ(ReadAll(path), "first\nsecond\n") << "records reach the system at once";

    std::error_code ec;
    // "first\n" has 6 bytes and "second\n" has 7.
    EXPECT_EQ(file.GetLength(ec), 13u);
    EXPECT_FALSE(ec);
    EXPECT_EQ(ReadBack(file), "first\nsecond\n");
}

TEST_F(CFileTest, ClosedFileRefusesEveryOperation) {
    CFile file;
    ASSERT_FALSE(file.CreatePrivate(path));
    // Moving hands over the open file and leaves the source closed, so there is one owner at a
    // time.
    CFile moved = std::move(file);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();

    std::error_code ec;
    std::array<std::byte, 4> buffer{};
    EXPECT_EQ(moved.Write(Bytes("x")), std::errc::bad_file_descriptor);
    EXPECT_EQ(moved.Flush(), std::errc::bad_file_descriptor);
    EXPECT_EQ(moved.Seek(0), std::errc::bad_file_descriptor);
    EXPECT_EQ(moved.Read(buffer, ec), 0u);
    EXPECT_EQ(ec, std::errc::bad_file_descriptor);
    EXPECT_EQ(ReadAll(path), "");
}

TEST_F(CFileTest, ReplacesOurOwnStaleFile) {
    dir.WriteFile(path.filename(), "left over from a crashed run");

    CFile file;
    ASSERT_FALSE(file.CreatePrivate(path));
    std::error_code ec;
    // Length 0 shows that the old text is gone before anything is written.
    EXPECT_EQ(file.GetLength(ec), 0u);
    EXPECT_EQ(ReadAll(path), "");
}

TEST_F(CFileTest, RefusesAFolderAtThePath) {
    fs::create_directory(path);
    CFile file;
    EXPECT_TRUE(file.CreatePrivate(path));
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(CFileTest, SecondInstanceIsRefusedWhileTheFirstHoldsTheFile) {
    CFile first;
    ASSERT_FALSE(first.CreatePrivate(path));
    ASSERT_FALSE(first.Write(Bytes("first's record\n")));

    CFile second;
    EXPECT_TRUE(second.CreatePrivate(path));
    EXPECT_FALSE(second.IsOpen());

    // The refused attempt must not have replaced the file under its name: the first instance's
    // next write still shows up when the path is read.
    ASSERT_FALSE(first.Write(Bytes("more\n")));
    EXPECT_EQ(ReadAll(path), "first's record\nmore\n") << "the first file still has the name";

    // Closing leaves the file on disk, so the second attempt succeeds by replacing a leftover that
    // is no longer locked.
    first.Close();
    EXPECT_FALSE(second.CreatePrivate(path)) << "a closed file no longer holds the lock";
}

TEST_F(CFileTest, RemoveDeletesAndAMissingFileIsNoError) {
    {
        CFile file;
        ASSERT_FALSE(file.CreatePrivate(path));
    }
    EXPECT_FALSE(CFile::Remove(path));
    EXPECT_FALSE(fs::exists(path));
    // Removing a path that is already gone counts as success, so cleanup can run twice.
    EXPECT_FALSE(CFile::Remove(path));
}

TEST_F(CFileTest, RemoveReportsARealFailure) {
    fs::create_directory(path);
    // The folder is empty, yet it must be refused and stay in place.
    EXPECT_TRUE(CFile::Remove(path));
    EXPECT_TRUE(fs::is_directory(path));
}

// The file is deleted while its lock is still held: a second instance waiting
// for the name finds it free only once this one's file is gone, and the file
// it then makes is never deleted by the first.
TEST_F(CFileTest, RemoveAndCloseDeletesBeforeReleasingAndNeverTakesAnotherFile) {
    CFile first;
    ASSERT_FALSE(first.CreatePrivate(path));
    CFile second;
    EXPECT_TRUE(second.CreatePrivate(path)) << "the first still holds it";
    EXPECT_FALSE(first.RemoveAndClose(path));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_FALSE(fs::exists(path));

    ASSERT_FALSE(second.CreatePrivate(path));
    ASSERT_FALSE(second.Write(Bytes("second")));
    CFile third;
    // The third file is renamed away and a different file put under its old name. RemoveAndClose
    // must notice that the path no longer leads to the file it holds, delete nothing there and
    // still report success.
    ASSERT_FALSE(third.CreatePrivate(dir / "other.log"));
    fs::rename(dir / "other.log", dir / "moved.log");
    dir.WriteFile("other.log", "someone else's");
    EXPECT_FALSE(third.RemoveAndClose(dir / "other.log"));
    EXPECT_EQ(ReadAll(dir / "other.log"), "someone else's") << "no longer its file: left alone";
    EXPECT_EQ(ReadAll(path), "second");
}

} // namespace
