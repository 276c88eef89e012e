#include "platform/CMappedAppendFile.h"

#include "platform/FileLock.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using platform::CMappedAppendFile;

// Records of varied length, as a journal writes them.
std::string Records(int count) {
    std::string all;
    for (int i = 0; i < count; ++i) {
        all += "record " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x') +
               "\n";
    }
    return all;
}

struct AppendCase {
    const char* name;
    int records;
};

class MappedAppend : public ::testing::TestWithParam<AppendCase> {};

// A few bytes, and enough to need the file to grow several times over.
TEST_P(MappedAppend, FinishLeavesExactlyTheBytesAppended) {
    TempDir dir;
    const fs::path path = dir / "journal";
    const std::string expected = Records(GetParam().records);
    CMappedAppendFile file;
    ASSERT_FALSE(file.Create(path));
    for (std::size_t start = 0; start < expected.size();) {
        const std::size_t end = expected.find('\n', start) + 1;
        ASSERT_TRUE(file.Append(std::string_view(expected).substr(start, end - start)));
        start = end;
    }
    EXPECT_EQ(file.UsedLength(), expected.size());
    ASSERT_FALSE(file.Close());
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_EQ(fs::file_size(path), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Sizes, MappedAppend,
                         ::testing::Values(AppendCase{"OneRecord", 1},
                                           AppendCase{"SeveralChunks", 60000}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a reader sees of a writer that has not finished (one killed, say):
// every record appended, then only zero bytes.
TEST(MappedAppendFile, RecordsAreInTheFileBeforeItIsFinished) {
    TempDir dir;
    const fs::path path = dir / "journal";
    CMappedAppendFile file;
    ASSERT_FALSE(file.Create(path));
    ASSERT_TRUE(file.Append("first\n"));
    ASSERT_TRUE(file.Append("second\n"));
    const std::string seen = ReadAll(path);
    ASSERT_GE(seen.size(), 13u);
    EXPECT_EQ(seen.substr(0, 13), "first\nsecond\n");
    EXPECT_EQ(seen.find_first_not_of('\0', 13), std::string::npos);
}

TEST(MappedAppendFile, CreateNeverTakesAnExistingName) {
    TempDir dir;
    const fs::path path = dir.WriteFile("journal", "kept");
    CMappedAppendFile file;
    EXPECT_EQ(file.Create(path), std::errc::file_exists);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Append("x"));
    EXPECT_EQ(ReadAll(path), "kept");
}

TEST(MappedAppendFile, OpenAtAppendsAfterTheUsedBytesAndDropsTheRest) {
    TempDir dir;
    const fs::path path = dir.WriteFile("journal", std::string("whole\ntorn") + '\0' + '\0');
    CMappedAppendFile file;
    ASSERT_FALSE(file.OpenAt(path, 6));
    ASSERT_TRUE(file.Append("more\n"));
    ASSERT_FALSE(file.Close());
    EXPECT_EQ(ReadAll(path), "whole\nmore\n");
}

TEST(MappedAppendFile, OpenAtRefusesALengthBeyondTheFile) {
    TempDir dir;
    const fs::path path = dir.WriteFile("journal", "short\n");
    CMappedAppendFile file;
    EXPECT_TRUE(file.OpenAt(path, 100));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadAll(path), "short\n");
}

// The lock by which other runs tell that the file's writer is at work: held
// from the moment the file is made (or opened) to its close, against every
// other handle, one of this process included, and no bar to reading it.
TEST(MappedAppendFile, IsLockedForAsLongAsItIsOpen) {
    TempDir dir;
    const fs::path path = dir / "journal";
    const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
    CMappedAppendFile writer;
    ASSERT_FALSE(writer.Create(path));
    ASSERT_TRUE(writer.Append("first\n"));
    EXPECT_TRUE(platform::IsFileLocked(path));
    platform::CFileLock other;
    EXPECT_EQ(other.Acquire(path), busy);
    CMappedAppendFile second;
    EXPECT_EQ(second.Open(path), busy);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(ReadAll(path).starts_with("first\n"));

    ASSERT_FALSE(writer.Close());
    EXPECT_FALSE(platform::IsFileLocked(path));
    ASSERT_FALSE(other.Acquire(path));
    EXPECT_TRUE(platform::IsFileLocked(path));
    EXPECT_EQ(second.OpenAt(path, 6), busy);
    other.Release();
    ASSERT_FALSE(second.OpenAt(path, 6));
    EXPECT_TRUE(platform::IsFileLocked(path));
    ASSERT_FALSE(second.Close());
    EXPECT_EQ(ReadAll(path), "first\n");
}

// A journal's records are put on disk by another thread while its run goes
// on appending, across the file's growths: nothing may be lost or torn. The
// appender waits for a sync at every thousandth record, so that syncs fall
// between appends all along.
TEST(MappedAppendFile, SyncDataFromAnotherThreadWhileAppending) {
    TempDir dir;
    const fs::path path = dir / "journal";
    const std::string expected = Records(30000);
    CMappedAppendFile file;
    ASSERT_FALSE(file.Create(path));
    std::atomic<bool> done{false};
    std::atomic<int> syncs{0};
    int failures = 0;
    std::thread syncer([&] {
        while (!done.load()) {
            failures += file.SyncData() ? 1 : 0;
            ++syncs;
        }
    });
    const auto syncedSince = [&syncs](int count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (syncs.load() <= count && std::chrono::steady_clock::now() < end) {
            std::this_thread::yield();
        }
        return syncs.load() > count;
    };
    bool interleaved = true;
    int records = 0;
    for (std::size_t start = 0; start < expected.size(); ++records) {
        if (records % 1000 == 0) {
            interleaved = syncedSince(syncs.load()) && interleaved;
        }
        const std::size_t end = expected.find('\n', start) + 1;
        if (!file.Append(std::string_view(expected).substr(start, end - start))) {
            break;
        }
        start = end;
    }
    done = true;
    syncer.join();
    EXPECT_TRUE(interleaved) << "no sync came within 10 s";
    EXPECT_EQ(failures, 0);
    ASSERT_FALSE(file.Close());
    EXPECT_TRUE(ReadAll(path) == expected);
    EXPECT_TRUE(file.SyncData()) << "closed";
}

TEST(MappedAppendFile, GoingAwayFinishesTheFile) {
    TempDir dir;
    const fs::path path = dir / "journal";
    {
        CMappedAppendFile file;
        ASSERT_FALSE(file.Create(path));
        ASSERT_TRUE(file.Append("only\n"));
    }
    EXPECT_EQ(ReadAll(path), "only\n");
}

} // namespace
