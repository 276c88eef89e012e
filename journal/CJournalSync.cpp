#include "journal/CJournalSync.h"

void CJournalSync::Start() {
    Stop();
    m_stop = false;
    m_batchFull = false;
    m_inBatch = 0;
    m_thread = std::thread([this] { Loop(); });
}

void CJournalSync::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void CJournalSync::Recorded() {
    m_unsynced.store(true, std::memory_order_release);
    if (++m_inBatch < kBatch || !m_thread.joinable()) {
        return;
    }
    m_inBatch = 0;
    std::unique_lock lock(m_mutex);
    m_takenUp.wait(lock, [this] { return !m_batchFull || m_stop; });
    m_batchFull = true;
    lock.unlock();
    m_wake.notify_one();
}

// Waits for a full batch, or a second at most, and then syncs when anything
// was appended since the last sync began. A failed sync is not the run's
// concern: its records stay in the system's cache and go to disk later.
void CJournalSync::Loop() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_wake.wait_for(lock, kInterval, [this] { return m_batchFull || m_stop; });
        if (m_stop) {
            break;
        }
        m_batchFull = false;
        m_takenUp.notify_one();
        if (!m_unsynced.exchange(false, std::memory_order_acq_rel)) {
            continue;
        }
        lock.unlock();
        m_file.SyncData();
        lock.lock();
    }
}
