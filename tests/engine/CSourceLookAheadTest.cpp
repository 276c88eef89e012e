#include "engine/CSourceLookAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Sources named by their index, and a record of the looks taken at them.
class LookAheadFixture : public ::testing::Test {
protected:
    explicit LookAheadFixture(std::size_t moves = 100) {
        for (std::size_t i = 0; i < moves; ++i) {
            const std::string number = std::to_string(i);
            m_sources.emplace_back(number.begin(), number.end());
        }
    }

    CSourceLookAhead::SourceAt SourceAt() const {
        return [this](std::size_t index) -> const platform::NativeText* {
            return index < m_sources.size() ? &m_sources[index] : nullptr;
        };
    }

    CSourceLookAhead::Look Look() {
        return [this](const platform::NativeText& source) {
            const std::lock_guard lock(m_mutex);
            ++m_looks[std::stoul(std::string(source.begin(), source.end()))];
            m_looked.notify_all();
        };
    }

    // Waits until these moves have been looked at; false after ten seconds.
    bool WaitForLooks(std::size_t first, std::size_t last) {
        std::unique_lock lock(m_mutex);
        return m_looked.wait_for(lock, 10s, [&] {
            for (std::size_t i = first; i <= last; ++i) {
                if (m_looks.count(i) == 0) {
                    return false;
                }
            }
            return true;
        });
    }

    std::map<std::size_t, int> Looks() {
        const std::lock_guard lock(m_mutex);
        return m_looks;
    }

    std::vector<platform::NativeText> m_sources;
    std::mutex m_mutex;
    std::condition_variable m_looked;
    std::map<std::size_t, int> m_looks;
};

// Each source is looked at once at most, only within `depth` of the move
// under way, never the move under way itself nor one already behind it.
TEST_F(LookAheadFixture, LooksOnlyWithinTheDepthAheadOfTheMove) {
    {
        CSourceLookAhead ahead(SourceAt(), 8, 4, Look(), 0ns);
        ahead.MovingTo(0);
        ASSERT_TRUE(WaitForLooks(1, 8));
        ahead.MovingTo(50);
        ASSERT_TRUE(WaitForLooks(51, 58));
    }
    for (const auto& [index, count] : Looks()) {
        EXPECT_EQ(count, 1) << "move " << index << " looked at more than once";
        EXPECT_TRUE((index >= 1 && index <= 8) || (index >= 51 && index <= 58))
            << "move " << index << " looked at outside the depth";
    }
}

// Past the last move there is nothing to look at, and the threads wait
// quietly for the end however far the depth reaches.
TEST_F(LookAheadFixture, EndsAtTheLastMove) {
    {
        CSourceLookAhead ahead(SourceAt(), 1000, 3, Look(), 0ns);
        ahead.MovingTo(95);
        ASSERT_TRUE(WaitForLooks(96, 99));
        ahead.MovingTo(96);
        ahead.MovingTo(99);
    }
    const std::map<std::size_t, int> looks = Looks();
    EXPECT_EQ(looks, (std::map<std::size_t, int>{{96, 1}, {97, 1}, {98, 1}, {99, 1}}));
}

// Looks begin only once the moves have turned out slow: on a fast volume
// they would only take the processor from the moves.
TEST_F(LookAheadFixture, LooksBeginOnlyOnceMovesAreSlow) {
    {
        CSourceLookAhead fast(SourceAt(), 8, 2, Look(), std::chrono::hours(1));
        for (std::size_t i = 0; i < 30; ++i) {
            fast.MovingTo(i);
        }
    }
    EXPECT_TRUE(Looks().empty()) << "moves far faster than the limit were looked ahead of";
    {
        CSourceLookAhead slow(SourceAt(), 8, 2, Look(), 1ms);
        for (std::size_t i = 0; i < 12; ++i) {
            slow.MovingTo(i);
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_TRUE(WaitForLooks(12, 19));
    }
    for (const auto& [index, count] : Looks()) {
        EXPECT_GE(index, 9u) << "looked ahead before the moves were judged slow";
        EXPECT_LE(index, 19u);
        EXPECT_EQ(count, 1);
    }
}

// A depth of 0 (one file at a time) or no threads looks at nothing.
TEST_F(LookAheadFixture, NoDepthOrNoThreadsLooksAtNothing) {
    {
        CSourceLookAhead none(SourceAt(), 0, 4, Look(), 0ns);
        CSourceLookAhead idle(SourceAt(), 8, 0, Look(), 0ns);
        for (std::size_t i = 0; i < 100; ++i) {
            none.MovingTo(i);
            idle.MovingTo(i);
        }
    }
    EXPECT_TRUE(Looks().empty());
}

// The end of the run waits for a look under way, which may still use the
// list of moves, and then ends: no thread is left behind to look at a list
// that is gone.
TEST_F(LookAheadFixture, EndingWaitsForTheLookUnderWay) {
    std::mutex gate;
    std::condition_variable changed;
    bool open = false;
    bool holding = false;
    const CSourceLookAhead::Look slow = [&](const platform::NativeText& source) {
        {
            std::unique_lock lock(gate);
            holding = true;
            changed.notify_all();
            changed.wait(lock, [&] { return open; });
        }
        Look()(source);
    };
    auto ahead = std::make_unique<CSourceLookAhead>(SourceAt(), 50, 1, slow, 0ns);
    ahead->MovingTo(0);
    {
        std::unique_lock lock(gate);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return holding; }));
    }
    std::atomic<bool> ended{false};
    std::thread ender([&] {
        ahead.reset();
        ended = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(ended.load()) << "the end did not wait for the look under way";
    {
        const std::lock_guard lock(gate);
        open = true;
    }
    changed.notify_all();
    ender.join();
    EXPECT_TRUE(ended.load());
    for (const auto& [index, count] : Looks()) {
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(index >= 1 && index <= 50) << index;
    }
}

} // namespace
