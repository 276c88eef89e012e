/*
 * Hands a folder walk its listings, read ahead by worker threads once reading proves slow. A
 * folder waits in the queue, passes to the taken map when a thread picks it up, and leaves that
 * map when List asks for it; a finished listing queues its own subfolders. The queue, its index by
 * path and the taken map share one mutex, which is released while a folder is read. List must be
 * called from one thread alone, as it relies on being the only one to remove taken listings.
 */
#include "engine/CFolderListAhead.h"

#include <algorithm>
#include <utility>

namespace {

// On a share even the smallest folder's listing waits for several answers;
// so many slow listings in a row are not a few large folders or a moment of
// a busy processor.
constexpr std::size_t kSlowListingsInARow = 4;

} // namespace

CFolderListAhead::CFolderListAhead(std::size_t depth, bool threadsAtOnce,
                                   const std::atomic<bool>& stopRequested, Lister lister,
                                   std::chrono::nanoseconds slowListing)
    : m_stopRequested(stopRequested), m_lister(std::move(lister)), m_depth(depth),
      m_slowListing(slowListing) {
    // Started in the body, when all members the threads use have been constructed.
    if (threadsAtOnce) {
        StartThreads();
    }
}

CFolderListAhead::~CFolderListAhead() {
    // The threads use the mutex, maps and conditions, so they must have ended before those members
    // are destroyed.
    m_threads.Close(m_mutex, m_closing, m_work);
}

bool CFolderListAhead::Enters(const platform::FolderEntry& entry) {
    return entry.isFolder && !entry.isHidden && !entry.isSystem;
}

std::vector<platform::FolderEntry> CFolderListAhead::List(const std::filesystem::path& folder,
                                                          std::error_code& ec) {
    if (m_depth < 2) {
        return m_lister(folder, ec);
    }
    std::unique_lock lock(m_mutex);
    if (const auto taken = m_taken.find(folder.native()); taken != m_taken.end()) {
        // Elements stay where they are when the map grows; only this thread
        // removes them.
        Listing* listing = &taken->second;
        // Until done is set, a thread still holds a reference to this element and will write to
        // it. The wait gives up the mutex so that it can.
        m_done.wait(lock, [listing] { return listing->done; });
        ec = listing->ec;
        std::vector<platform::FolderEntry> entries = std::move(listing->entries);
        // Frees one of the depth places, which is why the threads are woken below.
        m_taken.erase(folder.native());
        lock.unlock();
        m_work.notify_all();
        return entries;
    }
    Key key;
    // Taken out of the queue before the mutex is released, so no thread lists the folder as well.
    // It keeps its key, so its subfolders still sort into its place.
    if (const auto queued = m_queuedKeys.find(folder.native()); queued != m_queuedKeys.end()) {
        key = std::move(queued->second);
        m_queue.erase(key);
        m_queuedKeys.erase(queued);
    } else {
        // A new tree gets a key of one number. Whatever lies under tree 0, such as {0, 5}, sorts
        // before {1}.
        key = {static_cast<std::uint32_t>(m_nextTree++)};
    }
    lock.unlock();
    const auto start = std::chrono::steady_clock::now();
    std::vector<platform::FolderEntry> entries = m_lister(folder, ec);
    const auto time = std::chrono::steady_clock::now() - start;
    lock.lock();
    if (!ec) {
        Queue(folder, key, entries);
    }
    lock.unlock();
    if (ThreadsStarted()) {
        m_work.notify_all();
    } else {
        NoteListingTime(time);
    }
    return entries;
}

// Called with the mutex held.
void CFolderListAhead::Queue(const std::filesystem::path& folder, const Key& key,
                             const std::vector<platform::FolderEntry>& entries) {
    std::uint32_t index = 0;
    for (const platform::FolderEntry& entry : entries) {
        if (!Enters(entry)) {
            continue;
        }
        std::filesystem::path child = folder / entry.name;
        Key childKey = key;
        // Under the key {0, 2} the entered folders become {0, 2, 0}, {0, 2, 1} and so on, which
        // sort before the parent's next sibling {0, 3}. The index also advances for a folder
        // skipped below, so the order holds.
        childKey.push_back(index++);
        // A folder reached twice (a source inside another) is listed once.
        if (m_queuedKeys.count(child.native()) != 0 || m_taken.count(child.native()) != 0) {
            continue;
        }
        m_queuedKeys.emplace(child.native(), childKey);
        m_queue.emplace(std::move(childKey), std::move(child));
    }
}

void CFolderListAhead::NoteListingTime(std::chrono::steady_clock::duration time) {
    // One quick listing starts the count again: after three slow ones and a quick one, four more
    // slow ones are needed.
    m_slowInARow = time >= m_slowListing ? m_slowInARow + 1 : 0;
    if (m_slowInARow >= kSlowListingsInARow) {
        StartThreads();
    }
}

void CFolderListAhead::StartThreads() {
    if (m_depth < 2 || ThreadsStarted()) {
        return;
    }
    // More threads than depth would find no work, since HasWork allows no more than depth taken
    // listings.
    m_threads.Start(std::min(m_depth, kMaxThreads), [this] { ListLoop(); });
}

// Called with the mutex held.
bool CFolderListAhead::HasWork() const {
    // Finished listings count until List collects them. With a depth of 4 and four of them
    // waiting, the threads rest, however long the queue is.
    return !m_queue.empty() && m_taken.size() < m_depth;
}

void CFolderListAhead::ListLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_closing || m_stopRequested.load() || HasWork(); });
        if (m_closing || m_stopRequested.load()) {
            return;
        }
        // The smallest key is the folder the walk will reach first. It passes from the queue to
        // the taken map under one lock, so List finds it in one or the other.
        const auto first = m_queue.begin();
        const std::filesystem::path folder = std::move(first->second);
        Listing& listing = m_taken[folder.native()];
        listing.key = first->first;
        m_queuedKeys.erase(folder.native());
        m_queue.erase(first);
        lock.unlock();
        std::error_code ec;
        std::vector<platform::FolderEntry> entries = m_lister(folder, ec);
        lock.lock();
        // The collection waits for a listing under way and never removes it
        // before it is done.
        if (!ec) {
            // Done under the same lock that sets done, so the subfolders are queued before List
            // can return their parent.
            Queue(folder, listing.key, entries);
        }
        listing.ec = ec;
        listing.entries = std::move(entries);
        listing.done = true;
        m_done.notify_all();
        m_work.notify_all();
    }
}
