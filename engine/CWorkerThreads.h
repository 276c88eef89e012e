#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads that work ahead for one owner (reading tags, listing folders,
// looking up sources) until the owner closes them. The owner keeps its own
// queue, lock and wake-up; this keeps only the threads.
class CWorkerThreads {
public:
    CWorkerThreads() = default;
    CWorkerThreads(const CWorkerThreads&) = delete;
    CWorkerThreads& operator=(const CWorkerThreads&) = delete;

    // Starts up to `count` threads, each running loop until it returns. When
    // the system has no more threads to give, the ones started do the work.
    void Start(std::size_t count, const std::function<void()>& loop);
    bool Started() const { return !m_threads.empty(); }
    // Sets the owner's closing flag under its lock, wakes every thread that
    // waits and waits for each to end; a loop ends once it sees the flag.
    void Close(std::mutex& mutex, bool& closing, std::condition_variable& wake);

private:
    std::vector<std::thread> m_threads;
};
