#include "platform/DuplicateFile.h"

#include "tests/support/TempDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Twin {
    const char* name;
    const char* bytes; // the twin's bytes; the file holds "the song"
    bool sameTime;     // the twin was last written at the file's time
    bool removed;      // the file is a copy of its twin and goes
};

class RemoveDuplicate : public ::testing::TestWithParam<Twin> {};

// Only a true copy goes: same size, same time, same bytes. A file of another
// time or other bytes of the same size is the user's own.
TEST_P(RemoveDuplicate, RemovesOnlyATrueCopy) {
    TempDir dir;
    const fs::path file = dir.WriteFile("in/a.mp3", "the song");
    const fs::path twin = dir.WriteFile("target/a.mp3", GetParam().bytes);
    const auto time = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file));
    fs::last_write_time(file, time);
    fs::last_write_time(twin, GetParam().sameTime ? time : time - std::chrono::hours(1));

    const std::error_code ec = platform::RemoveDuplicate(file, twin);

    EXPECT_EQ(!ec, GetParam().removed) << ec.message();
    EXPECT_EQ(fs::exists(file), !GetParam().removed);
    EXPECT_EQ(ReadAll(twin), GetParam().bytes);
    if (!GetParam().removed) {
        EXPECT_EQ(ec, std::errc::invalid_argument);
        EXPECT_EQ(ReadAll(file), "the song");
    }
    for (const auto& entry : fs::directory_iterator(dir / "in")) {
        EXPECT_EQ(entry.path(), file) << "nothing set aside is left";
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, RemoveDuplicate,
                         ::testing::Values(Twin{"Copy", "the song", true, true},
                                           Twin{"OtherBytes", "the sonG", true, false},
                                           Twin{"OtherSize", "the song!", true, false},
                                           Twin{"OtherTime", "the song", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// One file under one name is no copy of itself. (Windows says so by refusing
// the second open of a file held without sharing, the others by comparing.)
TEST(RemoveDuplicateOfItself, KeepsAFileComparedWithItself) {
    TempDir dir;
    const fs::path file = dir.WriteFile("a.mp3", "the song");
    EXPECT_TRUE(platform::RemoveDuplicate(file, file));
    EXPECT_EQ(ReadAll(file), "the song");
}

} // namespace
