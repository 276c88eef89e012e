/*
 * Starts and joins the threads behind one owner's queue.
 */
#include "engine/CWorkerThreads.h"

#include <system_error>

void CWorkerThreads::Start(std::size_t count, const std::function<void()>& loop) {
    for (std::size_t i = 0; i < count; ++i) {
        try {
            m_threads.emplace_back(loop);
        } catch (const std::system_error&) {
            break;
        }
    }
}

void CWorkerThreads::Close(std::mutex& mutex, bool& closing, std::condition_variable& wake) {
    {
        // Under the lock, the flag cannot change between a loop's check and its wait, so no
        // wake-up is missed.
        const std::lock_guard lock(mutex);
        closing = true;
    }
    wake.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    // Started() is false again from here.
    m_threads.clear();
}
