#include "engine/CFolderListAhead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// A path joined as the collection joins a folder and an entry's name, with
// the system's own separator.
fs::path Joined(const std::string& generic) {
    fs::path path;
    std::size_t start = 0;
    for (std::size_t slash = generic.find('/'); slash != std::string::npos;
         start = slash + 1, slash = generic.find('/', start)) {
        path /= generic.substr(start, slash - start);
    }
    return path / generic.substr(start);
}

platform::FolderEntry Folder(const std::string& name) {
    platform::FolderEntry entry;
    entry.name = fs::path(name).native();
    entry.isFolder = true;
    entry.isHidden = name.starts_with(".");
    return entry;
}

platform::FolderEntry File(const std::string& name) {
    platform::FolderEntry entry;
    entry.name = fs::path(name).native();
    entry.isRegular = true;
    return entry;
}

platform::FolderEntry Link(const std::string& name) {
    platform::FolderEntry entry;
    entry.name = fs::path(name).native();
    entry.isSymlink = true;
    return entry;
}

// A tree of folders in memory, listed through a lister that notes every
// listing and can hold the listings of threads until the test lets them go.
class FakeTree {
public:
    void Add(const std::string& folder, std::vector<platform::FolderEntry> entries) {
        m_folders[folder] = std::move(entries);
    }
    void Fail(const std::string& folder) { m_failing.insert(folder); }

    CFolderListAhead::Lister Lister() {
        return [this](const fs::path& folder, std::error_code& ec) {
            const std::string name = folder.generic_string();
            std::unique_lock lock(m_mutex);
            m_calls.push_back(name);
            m_changed.notify_all();
            if (std::this_thread::get_id() != m_caller) {
                m_changed.wait(lock, [this] { return m_open; });
            }
            if (m_failing.count(name) != 0) {
                ec = std::make_error_code(std::errc::permission_denied);
                return std::vector<platform::FolderEntry>{};
            }
            const auto found = m_folders.find(name);
            if (found == m_folders.end()) {
                ec = std::make_error_code(std::errc::no_such_file_or_directory);
                return std::vector<platform::FolderEntry>{};
            }
            return found->second;
        };
    }

    // Listings on other threads than the test's wait until Open.
    void Hold() {
        const std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void Open() {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

    std::vector<std::string> Calls() {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Waits until at least `count` listings have begun; false after a while.
    bool WaitForCalls(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_calls.size() >= count; });
    }

    // The walk of the collection: each folder listed, then the folders it
    // enters, in order. Gives the folders in the order it entered them, each
    // with what its listing held.
    std::vector<std::string> Walk(CFolderListAhead& lister, const fs::path& folder) {
        std::vector<std::string> seen;
        WalkInto(lister, folder, seen);
        return seen;
    }

private:
    void WalkInto(CFolderListAhead& lister, const fs::path& folder,
                  std::vector<std::string>& seen) {
        std::error_code ec;
        const std::vector<platform::FolderEntry> entries = lister.List(folder, ec);
        std::string line = folder.generic_string() + (ec ? " failed:" : ":");
        for (const platform::FolderEntry& entry : entries) {
            line += " " + fs::path(entry.name).generic_string();
        }
        seen.push_back(line);
        for (const platform::FolderEntry& entry : entries) {
            if (CFolderListAhead::Enters(entry)) {
                WalkInto(lister, folder / entry.name, seen);
            }
        }
    }

    std::map<std::string, std::vector<platform::FolderEntry>> m_folders;
    std::set<std::string> m_failing;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    bool m_open = true;
    const std::thread::id m_caller = std::this_thread::get_id();
};

// Folders within folders, with what the collection does not enter: hidden
// and system folders, links, files; a folder that cannot be listed.
void MakeTree(FakeTree& tree) {
    tree.Add("root", {File("a.mp3"), Folder("A"), Folder(".hidden"), Link("loop"), Folder("B"),
                      Folder("bad"), Folder("C")});
    platform::FolderEntry system = Folder("System Volume Information");
    system.isSystem = true;
    tree.Add("root/A", {Folder("A1"), File("x.mp3"), Folder("A2"), system});
    tree.Add("root/A/A1", {File("y.mp3"), Folder("deep")});
    tree.Add("root/A/A1/deep", {File("z.mp3")});
    tree.Add("root/A/A2", {});
    tree.Add("root/.hidden", {File("h.mp3")});
    tree.Add("root/B", {Folder("B1"), Folder("B2"), Folder("B3")});
    tree.Add("root/B/B1", {File("1.mp3")});
    tree.Add("root/B/B2", {File("2.mp3")});
    tree.Add("root/B/B3", {File("3.mp3")});
    tree.Fail("root/bad");
    tree.Add("root/C", {File("c.mp3")});
}

// A root with `count` folders f100, f101, ..., a song in each.
void MakeWideTree(FakeTree& tree, int count) {
    std::vector<platform::FolderEntry> wide;
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(100 + i);
        wide.push_back(Folder(name));
        tree.Add("root/" + name, {File("s.mp3")});
    }
    tree.Add("root", wide);
}

struct WalkCase {
    std::size_t depth;
    bool threadsAtOnce;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << "depth " << c.depth << (c.threadsAtOnce ? " threads at once" : "");
}

class FolderListAheadWalkTest : public ::testing::TestWithParam<WalkCase> {};

// Listing ahead changes when folders are listed, nothing else: the walk sees
// what a walk that lists each folder itself sees, every folder it enters is
// listed once, and the folders it does not enter are never listed.
TEST_P(FolderListAheadWalkTest, WalkSeesWhatItWouldListItselfAndEachFolderIsListedOnce) {
    FakeTree plain;
    MakeTree(plain);
    const std::atomic<bool> stop{false};
    CFolderListAhead one(1, false, stop, plain.Lister());
    const std::vector<std::string> expected = plain.Walk(one, "root");

    FakeTree tree;
    MakeTree(tree);
    std::vector<std::string> seen;
    {
        CFolderListAhead ahead(GetParam().depth, GetParam().threadsAtOnce, stop, tree.Lister());
        seen = tree.Walk(ahead, "root");
    }
    EXPECT_EQ(seen, expected);
    std::vector<std::string> calls = tree.Calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"root", "root/A", "root/A/A1", "root/A/A1/deep",
                                               "root/A/A2", "root/B", "root/B/B1", "root/B/B2",
                                               "root/B/B3", "root/C", "root/bad"}));
    ASSERT_EQ(expected.size(), 11u);
    EXPECT_EQ(expected[9], "root/bad failed:");
}

INSTANTIATE_TEST_SUITE_P(Depths, FolderListAheadWalkTest,
                         ::testing::Values(WalkCase{1, false}, WalkCase{2, true}, WalkCase{3, true},
                                           WalkCase{16, true}, WalkCase{16, false}));

// The folders listed ahead are the ones the collection enters next: those
// below a folder before the folder's later siblings and theirs.
TEST(FolderListAheadTest, ListsAheadInTheOrderTheCollectionEntersFolders) {
    FakeTree tree;
    MakeTree(tree);
    const std::atomic<bool> stop{false};
    CFolderListAhead ahead(2, true, stop, tree.Lister());
    std::error_code ec;
    // Held until both have begun: a listing done at once would let A's
    // folders, then first in line, take B's place.
    tree.Hold();
    ahead.List(Joined("root"), ec);
    // Two listings ahead at most: A and B.
    ASSERT_TRUE(tree.WaitForCalls(3));
    tree.Open();
    const auto call = [&](std::size_t n) { return tree.Calls().at(n); };
    std::vector<std::string> firstTwo{call(1), call(2)};
    std::sort(firstTwo.begin(), firstTwo.end());
    EXPECT_EQ(firstTwo, (std::vector<std::string>{"root/A", "root/B"}));

    // Each listing taken makes room for one more: the next below A, though
    // the folders below B were found first.
    ahead.List(Joined("root/A"), ec);
    ASSERT_TRUE(tree.WaitForCalls(4));
    EXPECT_EQ(call(3), "root/A/A1");
    ahead.List(Joined("root/A/A1"), ec);
    ASSERT_TRUE(tree.WaitForCalls(5));
    EXPECT_EQ(call(4), "root/A/A1/deep");
    ahead.List(Joined("root/A/A1/deep"), ec);
    ASSERT_TRUE(tree.WaitForCalls(6));
    EXPECT_EQ(call(5), "root/A/A2");
}

// Memory stays bounded: no more listings are under way or waiting to be
// taken than the depth, however many folders are known.
TEST(FolderListAheadTest, ListsNoMoreThanTheDepthAhead) {
    FakeTree tree;
    MakeWideTree(tree, 50);
    const std::atomic<bool> stop{false};
    CFolderListAhead ahead(4, true, stop, tree.Lister());
    std::error_code ec;
    ahead.List(Joined("root"), ec);
    ASSERT_TRUE(tree.WaitForCalls(5));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(tree.Calls().size(), 5u);
    ahead.List(Joined("root/f100"), ec);
    ASSERT_TRUE(tree.WaitForCalls(6));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(tree.Calls().size(), 6u);
}

// On a fast disk threads would only cost: the caller lists folders itself
// until listings turn out slow, several in a row; a large folder now and then
// is no slow volume.
TEST(FolderListAheadTest, ThreadsStartOnlyOnceListingsAreSlow) {
    for (const bool allSlow : {false, true}) {
        SCOPED_TRACE(allSlow);
        FakeTree tree;
        MakeTree(tree);
        CFolderListAhead::Lister lister = tree.Lister();
        const std::atomic<bool> stop{false};
        CFolderListAhead ahead(
            16, false, stop,
            [&lister, allSlow](const fs::path& folder, std::error_code& ec) {
                if (allSlow || folder.filename() == "A" || folder.filename() == "B") {
                    std::this_thread::sleep_for(10ms);
                }
                return lister(folder, ec);
            },
            5ms);
        for (const char* folder : {"root", "root/A", "root/A/A1", "root/A/A1/deep", "root/A/A2",
                                   "root/B", "root/B/B1", "root/B/B2", "root/B/B3"}) {
            std::error_code ec;
            ahead.List(Joined(folder), ec);
        }
        EXPECT_EQ(ahead.ThreadsStarted(), allSlow);
    }

    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow);
        FakeTree tree;
        MakeTree(tree);
        const std::atomic<bool> stop{false};
        CFolderListAhead ahead(16, false, stop, tree.Lister(),
                               slow ? std::chrono::nanoseconds(0) : std::chrono::hours(1));
        std::error_code ec;
        for (const char* folder : {"root", "root/A", "root/A/A1"}) {
            ahead.List(Joined(folder), ec);
        }
        EXPECT_FALSE(ahead.ThreadsStarted()) << "judged after too few listings";
        ahead.List(Joined("root/A/A1/deep"), ec);
        EXPECT_EQ(ahead.ThreadsStarted(), slow);
    }
    FakeTree tree;
    MakeTree(tree);
    const std::atomic<bool> stop{false};
    CFolderListAhead one(1, true, stop, tree.Lister());
    EXPECT_FALSE(one.ThreadsStarted()) << "depth 1 lists every folder when it is asked for";
}

// A stop ends the listing ahead: nothing new begins, the end waits only for
// the listings under way, and a folder asked for afterwards is still listed.
TEST(FolderListAheadTest, StopEndsListingAheadAndWaitsOnlyForListingsUnderWay) {
    FakeTree tree;
    MakeWideTree(tree, 20);
    std::atomic<bool> stop{false};
    tree.Hold();
    {
        CFolderListAhead ahead(8, true, stop, tree.Lister());
        std::error_code ec;
        ahead.List(Joined("root"), ec);
        ASSERT_TRUE(tree.WaitForCalls(9));
        stop = true;
        std::thread opener([&tree] {
            std::this_thread::sleep_for(20ms);
            tree.Open();
        });
        // Taken by a thread before the stop: waited for.
        const std::vector<platform::FolderEntry> entries = ahead.List(Joined("root/f100"), ec);
        EXPECT_FALSE(ec);
        EXPECT_EQ(entries.size(), 1u);
        // Never taken: listed here.
        EXPECT_EQ(ahead.List(Joined("root/f119"), ec).size(), 1u);
        opener.join();
    }
    EXPECT_EQ(tree.Calls().size(), 10u) << "a listing began after the stop";
}

} // namespace
