#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

// The bytes of the console log on their way to standard output. A terminal
// gets every line at once; a file or a pipe gets them in batches, which saves
// a system call per line: whatever was gathered is written at the latest one
// interval after the oldest of it arrived (a timer thread sees to that while
// the run is busy elsewhere), when the batch grows large, and whenever Flush
// is called. The first write that fails ends all writing and is told once to
// onFailure, on whichever thread met it.
class CBatchedLog {
public:
    using Writer = std::function<std::error_code(std::string_view)>;
    using FailureHandler = std::function<void(std::error_code)>;

    static constexpr std::chrono::milliseconds kDefaultInterval{100};

    CBatchedLog(Writer writer, bool batched, FailureHandler onFailure,
                std::chrono::milliseconds interval = kDefaultInterval);
    // Writes what is left and ends the timer thread.
    ~CBatchedLog();
    CBatchedLog(const CBatchedLog&) = delete;
    CBatchedLog& operator=(const CBatchedLog&) = delete;

    // Hands on the bytes of one or more whole lines.
    void Add(std::string_view bytes);
    // Writes everything added so far before it returns; a write that failed
    // on another thread is over, and Failed() says so, once it returns.
    void Flush();
    bool Failed() const { return m_failed.load(); }

private:
    void Write(std::string_view bytes);
    void StartTimer();
    void TimerLoop();

    Writer m_writer;
    FailureHandler m_onFailure;
    const bool m_batched;
    const std::chrono::milliseconds m_interval;
    std::atomic<bool> m_failed{false};

    // Held while a batch is taken and written, so that batches keep their order.
    std::mutex m_writeMutex;
    std::string m_writing;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_pending;
    std::chrono::steady_clock::time_point m_oldestPending;
    bool m_closing = false;
    std::thread m_timer;
};
