#pragma once

#include "engine/CWorkerThreads.h"
#include "platform/FolderSearch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

// Lists the folders the collection will enter next, on threads of its own,
// while the collection goes through the ones before them one at a time. On a
// share every listing waits for the server several times (open, read, close)
// and a tree of thousands of folders adds those waits up; listed ahead, they
// overlap. The collection still takes the listings in its own order, one
// folder after the other, so the path list is what it is without this.
//
// Folders are listed ahead in the order the collection will enter them: the
// folders of a listing (the ones it enters, see Enters) come right after
// their parent, before the parent's later siblings. At most `depth` listings
// are under way or waiting to be taken. Threads are started only once several
// listings in a row turn out slow (or at once when asked): on a warm disk a
// listing takes microseconds, and only a large folder takes long, for the
// processor's work on its names, not for a wait. A stop request ends the
// listing: nothing new starts, and the destructor waits only for the
// listings under way.
class CFolderListAhead {
public:
    using Lister = std::function<std::vector<platform::FolderEntry>(
        const std::filesystem::path& folder, std::error_code& ec)>;

    // A listing that takes this long may wait for its volume.
    static constexpr std::chrono::microseconds kSlowListing{500};
    static constexpr std::size_t kMaxThreads = 16;

    // depth 1 lists every folder when it is asked for, on the caller's thread.
    CFolderListAhead(std::size_t depth, bool threadsAtOnce, const std::atomic<bool>& stopRequested,
                     Lister lister = platform::ListFolder,
                     std::chrono::nanoseconds slowListing = kSlowListing);
    ~CFolderListAhead();
    CFolderListAhead(const CFolderListAhead&) = delete;
    CFolderListAhead& operator=(const CFolderListAhead&) = delete;

    // Whether the collection goes into the folder of this entry: a real folder
    // (no link) that is neither hidden nor a system folder.
    static bool Enters(const platform::FolderEntry& entry);

    // The entries of the folder, as ListFolder gives them: listed ahead, or
    // listed here when no thread has taken it yet. A folder that is not the
    // next one the collection was expected to enter (a source of its own)
    // begins a new tree that is listed ahead after the earlier ones.
    std::vector<platform::FolderEntry> List(const std::filesystem::path& folder,
                                            std::error_code& ec);

    bool ThreadsStarted() const { return m_threads.Started(); }

private:
    // The place of a folder in the order the collection enters folders: the
    // index of its tree, then the index among its parent's entered folders at
    // each level. Keys compare as the collection's order.
    using Key = std::vector<std::uint32_t>;
    using PathText = std::filesystem::path::string_type;

    struct Listing {
        Key key;
        bool done = false;
        std::error_code ec;
        std::vector<platform::FolderEntry> entries;
    };

    void Queue(const std::filesystem::path& folder, const Key& key,
               const std::vector<platform::FolderEntry>& entries);
    void StartThreads();
    void ListLoop();
    bool HasWork() const;
    void NoteListingTime(std::chrono::steady_clock::duration time);

    const std::atomic<bool>& m_stopRequested;
    const Lister m_lister;
    const std::size_t m_depth;
    const std::chrono::nanoseconds m_slowListing;

    std::mutex m_mutex;
    std::condition_variable m_work; // a folder was queued, a listing taken, or closing
    std::condition_variable m_done; // a listing is done
    std::map<Key, std::filesystem::path> m_queue;   // to list, in the collection's order
    std::unordered_map<PathText, Key> m_queuedKeys; // the same, by folder
    std::unordered_map<PathText, Listing> m_taken;  // under way or done, not yet asked for
    std::size_t m_nextTree = 0;
    bool m_closing = false;
    CWorkerThreads m_threads;

    // Kept on the caller's thread alone, while no thread lists: how many of
    // its last listings took slowListing or longer, one after the other.
    std::size_t m_slowInARow = 0;
};
