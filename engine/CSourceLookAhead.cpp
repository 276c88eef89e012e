#include "engine/CSourceLookAhead.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

CSourceLookAhead::CSourceLookAhead(SourceAt sourceAt, std::size_t depth, std::size_t threads,
                                   Look look)
    : m_sourceAt(std::move(sourceAt)),
      m_look(look ? std::move(look)
                  : Look([](const platform::NativeText& source) {
                        platform::InspectEntry(std::filesystem::path(source));
                    })),
      m_depth(depth) {
    if (depth == 0) {
        return;
    }
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { LookLoop(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started do the looking.
            break;
        }
    }
}

CSourceLookAhead::~CSourceLookAhead() {
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void CSourceLookAhead::MovingTo(std::size_t index) {
    if (m_threads.empty()) {
        return;
    }
    bool more = false;
    {
        const std::lock_guard lock(m_mutex);
        // A look at a move that has begun would only get in its way.
        if (m_next <= index) {
            m_next = index + 1;
        }
        const std::size_t limit = index + 1 + m_depth;
        more = limit > m_limit && !m_ended;
        m_limit = std::max(m_limit, limit);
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
