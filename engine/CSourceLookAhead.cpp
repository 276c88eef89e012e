#include "engine/CSourceLookAhead.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// A few moves first, and an average over several, so that one slow move (a
// new folder, a moment of a busy processor) does not start the looks.
constexpr std::size_t kMovesBeforeJudging = 8;
constexpr double kAverageWeight = 0.125;

} // namespace

CSourceLookAhead::CSourceLookAhead(SourceAt sourceAt, std::size_t depth, std::size_t threads,
                                   Look look, std::chrono::nanoseconds slowMove)
    : m_sourceAt(std::move(sourceAt)),
      m_look(look ? std::move(look) : Look([](const platform::NativeText& source) {
          platform::InspectEntry(std::filesystem::path(source));
      })),
      m_depth(depth), m_slowMove(slowMove) {
    if (depth == 0) {
        return;
    }
    m_threads.Start(threads, [this] { LookLoop(); });
}

CSourceLookAhead::~CSourceLookAhead() {
    m_threads.Close(m_mutex, m_closing, m_wake);
}

bool CSourceLookAhead::MovesAreSlow() {
    const auto now = std::chrono::steady_clock::now();
    if (m_lastMove) {
        const double nanoseconds = static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - *m_lastMove).count());
        m_averageNanoseconds = m_moves == 0 ? nanoseconds
                                            : m_averageNanoseconds * (1.0 - kAverageWeight) +
                                                  nanoseconds * kAverageWeight;
        ++m_moves;
    }
    m_lastMove = now;
    if (m_slowMove.count() == 0) {
        return true;
    }
    return m_moves >= kMovesBeforeJudging &&
           m_averageNanoseconds >= static_cast<double>(m_slowMove.count());
}

void CSourceLookAhead::MovingTo(std::size_t index) {
    if (!m_threads.Started()) {
        return;
    }
    const bool slow = MovesAreSlow();
    bool more = false;
    {
        const std::lock_guard lock(m_mutex);
        // A look at a move that has begun would only get in its way.
        if (m_next <= index) {
            m_next = index + 1;
        }
        if (slow) {
            const std::size_t limit = index + 1 + m_depth;
            more = limit > m_limit && !m_ended;
            m_limit = std::max(m_limit, limit);
        }
    }
    if (more) {
        m_wake.notify_all();
    }
}

void CSourceLookAhead::LookLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || (!m_ended && m_next < m_limit); });
        if (m_closing) {
            return;
        }
        const std::size_t index = m_next++;
        // The list of moves does not change while the run moves, so its
        // entries are read without the lock.
        lock.unlock();
        const platform::NativeText* source = m_sourceAt(index);
        if (source != nullptr) {
            m_look(*source);
        }
        lock.lock();
        if (source == nullptr) {
            m_ended = true;
        }
    }
}
