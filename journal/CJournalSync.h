#pragma once

#include "platform/CMappedAppendFile.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Puts a journal's newest records on disk while its run goes on: at least
// once a second and once every kBatch records, each time all the records
// written since, never once per record. A killed run's records are safe at
// once (they are in the system's cache); this is for a power cut, after which
// the renames a run made may have reached the disk before the records that
// tell of them. No more than that window of records can then be missing.
//
// The syncing is done by a thread of its own, so that the run waits for the
// disk only when a batch is full while the batch before is still on its way.
class CJournalSync {
public:
    static constexpr int kBatch = 1000;
    static constexpr std::chrono::seconds kInterval{1};

    explicit CJournalSync(platform::CMappedAppendFile& file) : m_file(file) {}
    ~CJournalSync() { Stop(); }
    CJournalSync(const CJournalSync&) = delete;
    CJournalSync& operator=(const CJournalSync&) = delete;

    // Starts the thread, for the file just opened.
    void Start();
    // Told after each record is appended, by the one thread that appends.
    void Recorded();
    // Ends the thread; the journal's close puts the rest on disk.
    void Stop();

private:
    void Loop();

    platform::CMappedAppendFile& m_file;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;    // for the thread: a batch is full, or stop
    std::condition_variable m_takenUp; // for the writer: the thread took the batch
    bool m_batchFull = false;
    bool m_stop = false;
    // Records appended since the thread last began a sync.
    std::atomic<bool> m_unsynced{false};
    int m_inBatch = 0; // the writer's own count
};
