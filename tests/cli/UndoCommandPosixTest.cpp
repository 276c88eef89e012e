#include "journal/JournalFolder.h"
#include "platform/FileLock.h"
#include "tests/cli/CliChild.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedStateFolder.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class UndoCommandTest : public ::testing::Test {
protected:
    void SetUp() override { m_tmpDirEnv.SetPath(m_tmp.Path()); }

    CliResult Run(const std::vector<std::string>& args) {
        return RunCli(args, m_tmp / "stderr.txt");
    }

    std::vector<std::string> Sort() const {
        return {"sort",         "--target",         m_target.string(), "--folder-rule",
                "Artist|Album", "--remove-sources", m_in.string()};
    }

    // Songs in nested folders, some wanting one name, so that a run makes
    // folders, moves files into the fallback folder and removes folders.
    void MakeSongs(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string title = "T" + std::to_string(i % (count - 3));
            const std::string artist = "A" + std::to_string(i % 7);
            const fs::path folder =
                m_in / ("d" + std::to_string(i % 5)) / ("e" + std::to_string(i % 3));
            fs::create_directories(folder);
            std::ofstream(folder / ("f" + std::to_string(i) + ".mp3"), std::ios::binary)
                << MakeTaggedMp3(title, artist, "Al" + std::to_string(i % 2), std::to_string(i));
        }
    }

    // Every entry of the sources with its bytes, and every file in the target.
    std::map<fs::path, std::string> Snapshot() const {
        std::map<fs::path, std::string> files;
        for (const fs::path& root : {m_in, m_target}) {
            if (!fs::exists(root)) {
                continue;
            }
            files[root] = "<folder>";
            for (const auto& item : fs::recursive_directory_iterator(root)) {
                if (item.is_regular_file()) {
                    files[item.path()] = ReadAll(item.path());
                } else if (!root.native().starts_with(m_target.native())) {
                    files[item.path()] = "<folder>";
                }
            }
        }
        return files;
    }

    // Every entry below the given folders, folders and empty ones included,
    // with the bytes of every file.
    static std::map<fs::path, std::string> Tree(const std::vector<fs::path>& roots) {
        std::map<fs::path, std::string> entries;
        for (const fs::path& root : roots) {
            if (!fs::exists(root)) {
                continue;
            }
            entries[root] = "<folder>";
            for (const auto& item : fs::recursive_directory_iterator(root)) {
                entries[item.path()] = item.is_regular_file() ? ReadAll(item.path()) : "<folder>";
            }
        }
        return entries;
    }

    TempDir m_dir;
    TempDir m_tmp;
    fs::path m_in = m_dir / "in";
    fs::path m_target = m_dir / "target";
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
    ScopedStateFolder m_state;
};

// The way a new user would take a run back: sort, list the runs, undo.
TEST_F(UndoCommandTest, SortRunsUndoPutsEveryFileBack) {
    MakeSongs(24);
    const auto before = Snapshot();
    ASSERT_EQ(Run(Sort()).exitCode, 0);
    ASSERT_NE(Snapshot(), before);

    const CliResult runs = Run({"runs"});
    EXPECT_EQ(runs.exitCode, 0) << runs.err;
    EXPECT_NE(runs.out.find("24 moved  not undone  \"" + m_target.string() + "\""),
              std::string::npos)
        << runs.out;

    const CliResult dry = Run({"undo", "--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.out;
    EXPECT_NE(Snapshot(), before);

    const CliResult undo = Run({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_NE(undo.out.find("撤销完毕"), std::string::npos);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(fs::exists(m_target));
    EXPECT_NE(Run({"runs"}).out.find("24 moved  undone"), std::string::npos);

    const CliResult again = Run({"undo", "last"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("此次整理已撤销"), std::string::npos);
    EXPECT_EQ(Snapshot(), before);
}

// Two runs into two targets: `runs` names the newer first, a bare undo takes
// back the newer alone, and the older is taken back by naming its journal.
TEST_F(UndoCommandTest, TwoRunsAreListedNewestFirstAndTakenBackOneByOne) {
    MakeSongs(12);
    const fs::path in2 = m_dir / "second-in";
    const fs::path target2 = m_dir / "second-target";
    for (int i = 0; i < 4; ++i) {
        m_dir.WriteFile(in2 / ("g" + std::to_string(i) + ".mp3"),
                        MakeTaggedMp3("S" + std::to_string(i), "Other", "", std::to_string(i)));
    }
    const auto firstBefore = Tree({m_in, m_target});
    const auto secondBefore = Tree({in2, target2});
    ASSERT_EQ(Run(Sort()).exitCode, 0);
    const auto firstSorted = Tree({m_in, m_target});
    ASSERT_EQ(
        Run({"sort", "--target", target2.string(), "--remove-sources", in2.string()}).exitCode, 0);
    const auto secondSorted = Tree({in2, target2});
    ASSERT_NE(firstSorted, firstBefore);
    ASSERT_NE(secondSorted, secondBefore);

    const CliResult runs = Run({"runs"});
    ASSERT_EQ(runs.exitCode, 0) << runs.err;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = runs.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(runs.out.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 2u) << runs.out;
    EXPECT_NE(lines[0].find("4 moved  not undone  \"" + target2.string() + "\""), std::string::npos)
        << runs.out;
    EXPECT_NE(lines[1].find("12 moved  not undone  \"" + m_target.string() + "\""),
              std::string::npos)
        << runs.out;
    const std::string olderJournal = lines[1].substr(lines[1].rfind("  ") + 2);
    ASSERT_TRUE(fs::is_regular_file(olderJournal)) << olderJournal;

    const CliResult newer = Run({"undo"});
    EXPECT_EQ(newer.exitCode, 0) << newer.out << newer.err;
    EXPECT_EQ(Tree({in2, target2}), secondBefore);
    EXPECT_EQ(Tree({m_in, m_target}), firstSorted) << "the older run was taken back too";

    const CliResult older = Run({"undo", olderJournal});
    EXPECT_EQ(older.exitCode, 0) << older.out << older.err;
    EXPECT_EQ(Tree({m_in, m_target}), firstBefore);
    EXPECT_EQ(Tree({in2, target2}), secondBefore);
    const std::string after = Run({"runs"}).out;
    EXPECT_NE(after.find("4 moved  undone"), std::string::npos) << after;
    EXPECT_NE(after.find("12 moved  undone"), std::string::npos) << after;
}

// A dry run of a sort that would remove its sources, and a dry undo, leave
// every file and folder where it was, an empty source folder included, and
// neither writes nor changes a journal.
TEST_F(UndoCommandTest, DryRunsChangeNoTreeAndNoJournal) {
    MakeSongs(10);
    fs::create_directories(m_in / "empty");
    fs::create_directories(m_in / "d0" / "empty-too");
    const std::vector<fs::path> everything = {m_in, m_target, m_state.Path()};
    const auto before = Tree(everything);
    std::vector<std::string> drySort = Sort();
    drySort.insert(drySort.begin() + 1, "--dry-run");
    const CliResult dry = Run(drySort);
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_FALSE(dry.out.empty());
    EXPECT_EQ(Tree(everything), before);

    ASSERT_EQ(Run(Sort()).exitCode, 0);
    ASSERT_FALSE(fs::exists(m_in / "empty")) << "the real run removes the empty folder";
    const auto sorted = Tree(everything);
    const CliResult dryUndo = Run({"undo", "--dry-run"});
    EXPECT_EQ(dryUndo.exitCode, 0) << dryUndo.out << dryUndo.err;
    EXPECT_FALSE(dryUndo.out.empty());
    EXPECT_EQ(Tree(everything), sorted);
}

TEST_F(UndoCommandTest, AFileThatStaysMakesTheExitCodeOne) {
    MakeSongs(8);
    ASSERT_EQ(Run(Sort()).exitCode, 0);
    fs::path someFile;
    for (const auto& item : fs::recursive_directory_iterator(m_target)) {
        if (item.is_regular_file()) {
            someFile = item.path();
        }
    }
    std::ofstream(someFile, std::ios::binary | std::ios::app) << "changed";
    const CliResult undo = Run({"undo"});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_NE(undo.out.find("文件在整理后被改动过"), std::string::npos) << undo.out;
    EXPECT_TRUE(fs::exists(someFile));
}

// The journal of a run going on is held by that run; here the test holds it
// as the run would, from another process than the undo's.
TEST_F(UndoCommandTest, RunStillGoingOnIsRefusedWithAFailingExit) {
    MakeSongs(8);
    ASSERT_EQ(Run(Sort()).exitCode, 0);
    const auto sorted = Snapshot();
    const auto journals = ListJournals(m_state.JournalFolder());
    ASSERT_EQ(journals.size(), 1u);
    platform::CFileLock run;
    ASSERT_FALSE(run.Acquire(journals.front()));
    for (const char* mode : {"--dry-run", "last"}) {
        const CliResult undo = Run({"undo", mode});
        EXPECT_EQ(undo.exitCode, 1) << mode;
        EXPECT_NE(undo.out.find("整理仍在进行，无法撤销"), std::string::npos) << undo.out;
        EXPECT_EQ(Snapshot(), sorted);
    }
    run.Release();
    EXPECT_EQ(Run({"undo"}).exitCode, 0);
}

// A file put in place again as another file of the same size, time and
// bytes (as a volume that came back under another device number shows it) is
// still the file the run moved: the fingerprint in the journal says so. The
// journal of an older version has no fingerprint: then the file cannot be
// confirmed, which the undo says, rather than that it changed.
TEST_F(UndoCommandTest, AFileWithAnotherIdentityIsKnownByItsFingerprint) {
    MakeSongs(6);
    const auto before = Snapshot();
    ASSERT_EQ(Run(Sort()).exitCode, 0);
    const auto reidentify = [this] {
        for (const auto& item : fs::recursive_directory_iterator(m_target)) {
            if (item.is_regular_file()) {
                const fs::path copy = item.path().string() + ".copy";
                fs::copy_file(item.path(), copy);
                fs::last_write_time(copy, fs::last_write_time(item.path()));
                fs::rename(copy, item.path());
            }
        }
    };
    reidentify();
    const CliResult undo = Run({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.out;
    EXPECT_EQ(Snapshot(), before);

    ASSERT_EQ(Run(Sort()).exitCode, 0);
    reidentify();
    fs::path journal;
    for (const auto& item : fs::directory_iterator(m_state.JournalFolder())) {
        if (journal.empty() || item.path() > journal) {
            journal = item.path();
        }
    }
    std::string text = ReadAll(journal);
    for (std::size_t at = 0; (at = text.find("\nD\t", at)) != std::string::npos; ++at) {
        const std::size_t end = text.find('\n', at + 1);
        const std::size_t lastTab = text.rfind('\t', end);
        if (std::count(text.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                       text.begin() + static_cast<std::ptrdiff_t>(end), '\t') == 3) {
            text.erase(lastTab, end - lastTab);
        }
    }
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
    const CliResult older = Run({"undo", journal.string()});
    EXPECT_EQ(older.exitCode, 1) << older.out;
    EXPECT_NE(older.out.find("无法确认是整理时的同一个文件"), std::string::npos) << older.out;
    EXPECT_EQ(older.out.find("文件在整理后被改动过"), std::string::npos) << older.out;
}

TEST_F(UndoCommandTest, NoSuchRunIsABadArgument) {
    EXPECT_EQ(Run({"undo"}).exitCode, 2) << "no run yet";
    EXPECT_EQ(Run({"undo", (m_dir / "missing.journal").string()}).exitCode, 2);
    std::ofstream(m_dir / "other.journal") << "something else\n";
    const CliResult notJournal = Run({"undo", (m_dir / "other.journal").string()});
    EXPECT_EQ(notJournal.exitCode, 2);
    EXPECT_NE(notJournal.err.find("not a run's journal"), std::string::npos);
    EXPECT_EQ(Run({"runs"}).exitCode, 0);
}

// A sort killed at any moment, then an undo that may be killed too and run
// again: every file ends up whole at its source, none lost, none twice. The
// moments are spread over the time a whole sort takes on this machine.
TEST_F(UndoCommandTest, KilledSortAndKilledUndoLeaveNothingLostOrTwice) {
    constexpr int kSongs = 150;
    MakeSongs(kSongs);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(Sort()).exitCode, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count() +
                       1;
    std::mt19937 random(20261216);
    for (int iteration = 0; iteration < 24; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        fs::remove_all(m_in);
        fs::remove_all(m_target);
        fs::remove_all(m_state.JournalFolder());
        MakeSongs(kSongs);
        const auto before = Snapshot();
        {
            CliChild sort(Sort(), m_tmp / "stderr.txt", "/dev/null");
            ASSERT_TRUE(sort.Started());
            std::this_thread::sleep_for(std::chrono::microseconds(random() % whole));
            sort.Signal(SIGKILL);
            sort.Wait();
        }
        if (iteration % 2 == 1) {
            CliChild undo({"undo"}, m_tmp / "stderr.txt", "/dev/null");
            ASSERT_TRUE(undo.Started());
            std::this_thread::sleep_for(std::chrono::microseconds(random() % whole));
            undo.Signal(SIGKILL);
            undo.Wait();
        }
        const CliResult undo = Run({"undo"});
        // Killed before its journal was made, the sort had moved nothing.
        ASSERT_TRUE(undo.exitCode == 0 || (undo.exitCode == 2 && Snapshot() == before))
            << undo.exitCode << undo.out << undo.err;
        EXPECT_EQ(Snapshot(), before);
    }
}

} // namespace
