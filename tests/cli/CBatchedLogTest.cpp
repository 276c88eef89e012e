#include "cli/CBatchedLog.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Standard output played by a test: keeps every write, and can be made to
// fail from a given write on, as a pipe whose reader went away.
class FakeOutput {
public:
    CBatchedLog::Writer Writer() {
        return [this](std::string_view bytes) -> std::error_code {
            const std::lock_guard lock(m_mutex);
            if (failFrom && m_writes.size() >= *failFrom) {
                return std::make_error_code(std::errc::broken_pipe);
            }
            m_writes.emplace_back(bytes);
            m_arrived.notify_all();
            return {};
        };
    }

    // Waits until the text has been written; false when the deadline passes.
    bool WaitFor(const std::string& text, std::chrono::milliseconds deadline) {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(lock, deadline,
                                  [&] { return Joined().find(text) != std::string::npos; });
    }

    std::string Text() {
        const std::lock_guard lock(m_mutex);
        return Joined();
    }

    std::size_t WriteCount() {
        const std::lock_guard lock(m_mutex);
        return m_writes.size();
    }

    std::optional<std::size_t> failFrom;

private:
    std::string Joined() const {
        std::string all;
        for (const std::string& write : m_writes) {
            all += write;
        }
        return all;
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::string> m_writes;
};

std::string NumberedLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
        lines += "line " + std::to_string(i) + "\n";
    }
    return lines;
}

TEST(CBatchedLogTest, PipeGetsEveryLineInOrderInFewWrites) {
    constexpr int kLines = 20000;
    FakeOutput output;
    {
        CBatchedLog log(output.Writer(), true, nullptr);
        for (int i = 0; i < kLines; ++i) {
            log.Add("line " + std::to_string(i) + "\n");
        }
    }
    EXPECT_EQ(output.Text(), NumberedLines(kLines));
    EXPECT_LT(output.WriteCount(), static_cast<std::size_t>(kLines / 10))
        << "the lines were not gathered into batches";
}

TEST(CBatchedLogTest, TerminalGetsEachLineAtOnce) {
    FakeOutput output;
    CBatchedLog log(output.Writer(), false, nullptr);
    log.Add("one\n");
    EXPECT_EQ(output.Text(), "one\n");
    log.Add("two\n");
    EXPECT_EQ(output.WriteCount(), 2u);
}

// While the run is busy with one slow file, the lines before it still reach
// the reader: the timer writes them. The deadline is generous for a loaded
// machine; the interval itself is 100 ms.
TEST(CBatchedLogTest, LinesOfASlowRunArriveWithoutTheNextLine) {
    FakeOutput output;
    CBatchedLog log(output.Writer(), true, nullptr);
    for (int round = 0; round < 3; ++round) {
        const std::string line = "slow " + std::to_string(round) + "\n";
        const auto added = std::chrono::steady_clock::now();
        log.Add(line);
        ASSERT_TRUE(output.WaitFor(line, 5s)) << "round " << round;
        const auto waited = std::chrono::steady_clock::now() - added;
        RecordProperty("delayMs" + std::to_string(round), static_cast<int>(waited / 1ms));
    }
    EXPECT_EQ(output.Text(), "slow 0\nslow 1\nslow 2\n");
}

TEST(CBatchedLogTest, FlushWritesBeforeItReturns) {
    FakeOutput output;
    CBatchedLog log(output.Writer(), true, nullptr, 1h);
    log.Add("phase\n");
    log.Flush();
    EXPECT_EQ(output.Text(), "phase\n");
}

// A reader that went away: the failure is told once, on whichever thread met
// it, and nothing is written after it.
TEST(CBatchedLogTest, FailedWriteIsToldOnceAndEndsWriting) {
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "at once");
        FakeOutput output;
        output.failFrom = 1;
        std::mutex mutex;
        std::condition_variable told;
        int failures = 0;
        std::error_code error;
        {
            CBatchedLog log(output.Writer(), batched, [&](std::error_code ec) {
                const std::lock_guard lock(mutex);
                ++failures;
                error = ec;
                told.notify_all();
            });
            log.Add("first\n");
            log.Flush();
            log.Add("second\n");
            {
                std::unique_lock lock(mutex);
                ASSERT_TRUE(told.wait_for(lock, 5s, [&] { return failures > 0; }));
            }
            // The handler is told before Failed() turns true; a Flush waits
            // for the write that failed to be over.
            log.Flush();
            EXPECT_TRUE(log.Failed());
            log.Add("third\n");
            log.Flush();
        }
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(error, std::make_error_code(std::errc::broken_pipe));
        EXPECT_EQ(output.Text(), "first\n");
    }
}

} // namespace
