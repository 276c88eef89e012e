#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Runs functions on the user-interface thread for a worker thread and waits
// for their results, unless the waiting is cancelled: a cancel wakes every
// waiting worker at once and lets no later call wait, so a worker can never
// hold up a window that is closing while it waits for the worker to end.
class CUiThreadCall {
public:
    // context lives on the user-interface thread; calls run as its events
    // and are dropped with it.
    explicit CUiThreadCall(QObject& context) : m_context(context) {}

    // Runs fn on the user-interface thread (at once when called there) and
    // returns its result; nothing once the calls have been cancelled. A call
    // that is abandoned by a cancel does not run fn afterwards.
    template <class R> std::optional<R> Run(std::function<R()> fn);

    // Any thread.
    void Cancel() {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_changed.notify_all();
    }
    // Lets calls through again; the user-interface thread before a new worker starts.
    void Arm() {
        std::lock_guard lock(m_mutex);
        m_cancelled = false;
    }
    bool IsCancelled() const {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }

private:
    template <class R> struct Slot {
        bool done = false;
        std::optional<R> value;
    };

    QObject& m_context;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_cancelled = false;
};

template <class R> std::optional<R> CUiThreadCall::Run(std::function<R()> fn) {
    if (QThread::currentThread() == m_context.thread()) {
        return fn();
    }
    auto slot = std::make_shared<Slot<R>>();
    if (IsCancelled()) {
        return std::nullopt;
    }
    QMetaObject::invokeMethod(
        &m_context,
        [this, slot, fn = std::move(fn)] {
            if (IsCancelled()) {
                return;
            }
            R value = fn();
            std::lock_guard lock(m_mutex);
            slot->value = std::move(value);
            slot->done = true;
            m_changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return slot->done || m_cancelled; });
    return slot->done ? std::move(slot->value) : std::nullopt;
}
