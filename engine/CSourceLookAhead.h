#pragma once

#include "engine/CWorkerThreads.h"
#include "platform/PathText.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// Looks up the sources of the moves next in line, on threads of its own,
// while the run moves the files before them one at a time. On a share or a
// slow disk the system forgets a name's lookup after a while, and the
// planning that ends long before the moves has let it forget them all; a
// rename then waits once more for the server to find its source. Looked up
// shortly before, the source is in the system's cache when its move comes.
// Nothing is decided here and nothing is changed: a look that comes too late
// or finds nothing only costs what it costs. Looks are taken only while moves
// are slow: on a fast volume they would only take the processor from the
// moves.
class CSourceLookAhead {
public:
    // A move that takes this long on average waits for its volume.
    static constexpr std::chrono::microseconds kSlowMove{500};

    using SourceAt = std::function<const platform::NativeText*(std::size_t index)>;
    using Look = std::function<void(const platform::NativeText& source)>;

    // sourceAt(i) names the source of move i, or nothing past the last one.
    // At most `depth` moves ahead of the one under way are looked up, by up to
    // `threads` threads; no thread at all when either is 0. The default look
    // asks for the source's kind without following a link. Looks begin once
    // the moves have taken slowMove each on average, over the last few.
    CSourceLookAhead(SourceAt sourceAt, std::size_t depth, std::size_t threads, Look look = {},
                     std::chrono::nanoseconds slowMove = kSlowMove);
    // Waits only for the looks already under way.
    ~CSourceLookAhead();
    CSourceLookAhead(const CSourceLookAhead&) = delete;
    CSourceLookAhead& operator=(const CSourceLookAhead&) = delete;

    // The run is about to move file `index`: looks may go on up to
    // index + depth, and files before it are no longer worth a look.
    void MovingTo(std::size_t index);

private:
    void LookLoop();
    bool MovesAreSlow();

    const SourceAt m_sourceAt;
    const Look m_look;
    const std::size_t m_depth;
    const std::chrono::nanoseconds m_slowMove;

    // Kept on the run's thread alone: when the last move began, and the
    // running average of the time between moves.
    std::optional<std::chrono::steady_clock::time_point> m_lastMove;
    double m_averageNanoseconds = 0.0;
    std::size_t m_moves = 0;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::size_t m_next = 0;  // the next move to look at
    std::size_t m_limit = 0; // looks stop before this move
    bool m_closing = false;
    bool m_ended = false; // sourceAt found no more moves
    CWorkerThreads m_threads;
};
