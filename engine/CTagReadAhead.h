#pragma once

#include "engine/CWorkerThreads.h"
#include "engine/TrackTags.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// How far the run reads tags ahead of its planning.
struct ReadAheadSettings {
    static constexpr std::size_t kDefaultDepth = 64;
    static constexpr std::size_t kMaxDepth = 256;

    // The number of files whose tags may be read at once; 1 reads each file
    // when it is planned, on the run's own thread.
    std::size_t depth = kDefaultDepth;
    // Reader threads from the first file on, instead of only once reads turn
    // out slow; and the moves' sources looked up ahead from the first move.
    bool threadsAtOnce = false;

    // TUNEBRISK_READ_AHEAD=N with N from 1 to 256 sets the depth; anything
    // else leaves the default.
    static ReadAheadSettings FromEnvironment();
};

// Reads the tags of the files next in line while the run plans the ones
// before them. The run hands in paths with Push and takes the tags back with
// Pop in the same order, so everything it decides stays in order on its own
// thread; only the reading is shared. At most `depth` files are in hand at
// once, and only their paths and tags are kept.
//
// On a fast disk a read takes microseconds and threads would only cost: the
// run reads each file itself while the average read stays under half a
// millisecond, and starts the reader threads once it passes that (a network
// share, a slow disk, a cold cache). A stop request ends the reading: no new read starts, and the
// destructor waits only for the reads already under way.
class CTagReadAhead {
public:
    // seeContent as for ReadTrackTags.
    CTagReadAhead(const ReadAheadSettings& settings, bool id3v2First, bool seeContent,
                  const std::atomic<bool>& stopRequested);
    ~CTagReadAhead();
    CTagReadAhead(const CTagReadAhead&) = delete;
    CTagReadAhead& operator=(const CTagReadAhead&) = delete;

    struct Track {
        std::filesystem::path path;
        std::wstring wide; // the path as wide text
        TrackTags tags;
    };

    // True when another path may be pushed without a Pop first.
    bool HasRoom() const { return m_count < m_slots.size(); }
    bool IsEmpty() const { return m_count == 0; }
    void Push(std::filesystem::path path, std::wstring wide);
    // The oldest pushed track with its tags read; waits for its reader, or
    // reads it here when no reader has taken it. Only when not IsEmpty().
    Track Pop();

    bool ThreadsStarted() const { return m_readers.Started(); }

private:
    enum class SlotState { Empty, Queued, Reading, Done };
    struct Slot {
        Track track;
        SlotState state = SlotState::Empty;
        bool readByReader = false;
    };

    void StartReaders();
    void ReaderLoop();
    void NoteReadTime(std::chrono::steady_clock::duration time);
    Slot& SlotAt(std::size_t sequence) { return m_slots[sequence % m_slots.size()]; }

    const bool m_id3v2First;
    const bool m_seeContent;
    const std::atomic<bool>& m_stopRequested;
    const bool m_threadsAtOnce;

    std::mutex m_mutex;
    std::condition_variable m_queued; // a slot became Queued, or closing
    std::condition_variable m_done;   // a slot became Done
    std::vector<Slot> m_slots;
    std::size_t m_front = 0;    // sequence number of the oldest track
    std::size_t m_count = 0;    // tracks in hand
    std::size_t m_nextRead = 0; // sequence number of the next track to read
    bool m_closing = false;
    CWorkerThreads m_readers;

    // Average time of the reads done on the run's own thread, in nanoseconds.
    double m_averageNanoseconds = 0.0;
    std::size_t m_reads = 0;
};
