#include "engine/CTagReadAhead.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

// A tag read from a warm cache takes some ten microseconds, a few hundred on
// a machine busy with other work; one that takes longer waits for a device
// or a network, and reads in parallel overlap those waits.
constexpr double kSlowReadNanoseconds = 500'000.0;
// A few reads first, and an average over several, so that one slow file or
// a moment of a busy processor does not start the threads.
constexpr std::size_t kReadsBeforeJudging = 8;
// Weight of the newest read in the running average.
constexpr double kAverageWeight = 0.125;

} // namespace

ReadAheadSettings ReadAheadSettings::FromEnvironment() {
    ReadAheadSettings settings;
    const char* value = std::getenv("TUNEBRISK_READ_AHEAD");
    if (value == nullptr) {
        return settings;
    }
    const std::string_view text(value);
    std::size_t depth = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), depth);
    if (ec == std::errc() && end == text.data() + text.size() && depth >= 1 && depth <= kMaxDepth) {
        settings.depth = depth;
    }
    return settings;
}

CTagReadAhead::CTagReadAhead(const ReadAheadSettings& settings, bool id3v2First, bool seeContent,
                             const std::atomic<bool>& stopRequested)
    : m_id3v2First(id3v2First), m_seeContent(seeContent), m_stopRequested(stopRequested),
      m_threadsAtOnce(settings.threadsAtOnce),
      m_slots(std::clamp<std::size_t>(settings.depth, 1, ReadAheadSettings::kMaxDepth)) {
    if (m_threadsAtOnce) {
        StartReaders();
    }
}

CTagReadAhead::~CTagReadAhead() {
    m_readers.Close(m_mutex, m_closing, m_queued);
}

void CTagReadAhead::Push(std::filesystem::path path, std::wstring wide) {
    {
        const std::lock_guard lock(m_mutex);
        Slot& slot = SlotAt(m_front + m_count);
        slot.track.path = std::move(path);
        slot.track.wide = std::move(wide);
        slot.track.tags = TrackTags{};
        slot.state = SlotState::Queued;
        ++m_count;
    }
    if (ThreadsStarted()) {
        m_queued.notify_one();
    }
}

CTagReadAhead::Track CTagReadAhead::Pop() {
    std::unique_lock lock(m_mutex);
    Slot& slot = SlotAt(m_front);
    if (slot.state == SlotState::Queued) {
        // No reader has taken it (there are none yet, or all are busy with
        // files further on): the run reads it itself. Reads are taken in
        // order, so this is the next one to read.
        slot.state = SlotState::Reading;
        ++m_nextRead;
        lock.unlock();
        const auto start = std::chrono::steady_clock::now();
        TrackTags tags = ReadTrackTags(slot.track.path, m_id3v2First, m_seeContent);
        const auto time = std::chrono::steady_clock::now() - start;
        lock.lock();
        slot.track.tags = std::move(tags);
        slot.state = SlotState::Done;
        if (!ThreadsStarted()) {
            lock.unlock();
            NoteReadTime(time);
            lock.lock();
        }
    }
    m_done.wait(lock, [&slot] { return slot.state == SlotState::Done; });
    Track track = std::move(slot.track);
    const bool readByReader = slot.readByReader;
    slot.readByReader = false;
    slot.state = SlotState::Empty;
    ++m_front;
    --m_count;
    lock.unlock();
    // A file that a reader found without a tag is read once more here, where
    // the run reads it without reading ahead: where files are opened without
    // sharing, two reads of one file listed twice can meet and one of them
    // fails, and the plan must not depend on that.
    if (readByReader && track.tags.source == TagSource::None) {
        track.tags = ReadTrackTags(track.path, m_id3v2First, m_seeContent);
    }
    return track;
}

void CTagReadAhead::NoteReadTime(std::chrono::steady_clock::duration time) {
    const double nanoseconds =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count());
    m_averageNanoseconds =
        m_reads == 0 ? nanoseconds
                     : m_averageNanoseconds * (1.0 - kAverageWeight) + nanoseconds * kAverageWeight;
    ++m_reads;
    if (m_reads >= kReadsBeforeJudging && m_averageNanoseconds > kSlowReadNanoseconds) {
        StartReaders();
    }
}

void CTagReadAhead::StartReaders() {
    if (m_slots.size() < 2 || ThreadsStarted()) {
        return;
    }
    m_readers.Start(m_slots.size(), [this] { ReaderLoop(); });
}

void CTagReadAhead::ReaderLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [this] {
            return m_closing || m_stopRequested.load() || m_nextRead < m_front + m_count;
        });
        if (m_closing || m_stopRequested.load()) {
            return;
        }
        Slot& slot = SlotAt(m_nextRead++);
        slot.state = SlotState::Reading;
        // The run leaves a slot alone while it is being read.
        const std::filesystem::path& path = slot.track.path;
        lock.unlock();
        TrackTags tags = ReadTrackTags(path, m_id3v2First, m_seeContent);
        lock.lock();
        slot.track.tags = std::move(tags);
        slot.readByReader = true;
        slot.state = SlotState::Done;
        m_done.notify_one();
    }
}
