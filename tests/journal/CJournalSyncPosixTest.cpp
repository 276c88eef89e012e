#include "journal/CJournalWriter.h"
#include "tests/support/SyncHookPosix.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Waits until more than count data syncs have been made, up to the deadline.
bool SyncedBeyond(int count, std::chrono::seconds deadline) {
    const auto end = Clock::now() + deadline;
    while (DataSyncCount() <= count) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A power cut may put a run's renames on disk before the records that tell
// of them: the records go to disk by the batch of a thousand, and at least
// once a second while any came in, but never once per record.
TEST(CJournalSync, PutsRecordsOnDiskByTheThousandAndEverySecond) {
    TempDir dir;
    CJournalWriter journal;
    ASSERT_FALSE(journal.Create(dir.Path(), {}));
    const int atStart = DataSyncCount();
    const auto start = Clock::now();
    for (int i = 0; i < 2500; ++i) {
        ASSERT_TRUE(journal.FolderIntent("/target/" + std::to_string(i)));
    }
    EXPECT_TRUE(SyncedBeyond(atStart + 1, std::chrono::seconds(10)))
        << "two full batches, two syncs";
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    EXPECT_LE(DataSyncCount() - atStart, 2 + seconds + 1) << "a sync per batch or second";

    // One record alone fills no batch; it reaches the disk within a second
    // (allowed five here, for a busy machine).
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int afterBatches = DataSyncCount();
    ASSERT_TRUE(journal.FolderIntent("/target/last"));
    EXPECT_TRUE(SyncedBeyond(afterBatches, std::chrono::seconds(5)));
    EXPECT_FALSE(journal.Finish());
}

// Nothing written, nothing synced: an idle journal costs no disk writes.
TEST(CJournalSync, AnIdleJournalIsNotSynced) {
    TempDir dir;
    CJournalWriter journal;
    ASSERT_FALSE(journal.Create(dir.Path(), {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int settled = DataSyncCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(DataSyncCount(), settled);
    EXPECT_FALSE(journal.Finish());
}

} // namespace
