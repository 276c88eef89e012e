#include "cli/CBatchedLog.h"

#include <utility>

namespace {

// A batch this large is written at once: memory stays small even when the
// lines come far faster than the interval.
constexpr std::size_t kBatchLimit = 64 * 1024;

} // namespace

CBatchedLog::CBatchedLog(Writer writer, bool batched, FailureHandler onFailure,
                         std::chrono::milliseconds interval)
    : m_writer(std::move(writer)), m_onFailure(std::move(onFailure)), m_batched(batched),
      m_interval(interval) {}

CBatchedLog::~CBatchedLog() {
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    if (m_timer.joinable()) {
        m_timer.join();
    }
    Flush();
}

void CBatchedLog::Add(std::string_view bytes) {
    if (!m_batched) {
        const std::lock_guard writeLock(m_writeMutex);
        Write(bytes);
        return;
    }
    bool first = false;
    bool full = false;
    {
        const std::lock_guard lock(m_mutex);
        if (Failed()) {
            return;
        }
        first = m_pending.empty();
        if (first) {
            m_oldestPending = std::chrono::steady_clock::now();
            StartTimer();
        }
        m_pending.append(bytes);
        full = m_pending.size() >= kBatchLimit;
    }
    if (first) {
        m_wake.notify_one();
    }
    if (full) {
        Flush();
    }
}

void CBatchedLog::Flush() {
    const std::lock_guard writeLock(m_writeMutex);
    {
        const std::lock_guard lock(m_mutex);
        m_writing.swap(m_pending);
    }
    Write(m_writing);
    m_writing.clear();
}

// Called with the write mutex held.
void CBatchedLog::Write(std::string_view bytes) {
    if (bytes.empty() || Failed()) {
        return;
    }
    if (const std::error_code ec = m_writer(bytes)) {
        // The handler runs first: what it records is there for anyone who
        // then sees Failed().
        if (m_onFailure) {
            m_onFailure(ec);
        }
        m_failed.store(true);
    }
}

// Called with the mutex held; the new thread waits for it.
void CBatchedLog::StartTimer() {
    if (!m_timer.joinable()) {
        m_timer = std::thread([this] { TimerLoop(); });
    }
}

void CBatchedLog::TimerLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_pending.empty(); });
        if (m_closing) {
            return;
        }
        const auto due = m_oldestPending + m_interval;
        if (std::chrono::steady_clock::now() < due) {
            // Lines written meanwhile by Flush move the time due: look again.
            m_wake.wait_until(lock, due, [this] { return m_closing; });
            continue;
        }
        lock.unlock();
        Flush();
        lock.lock();
    }
}
