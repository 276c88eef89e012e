/*
 * Tests sorting with --companions by running the real program on small albums of songs, lyrics,
 * covers, cue sheets and playlists. MakeAlbums writes the files, Sort builds the arguments, and
 * Snapshot records the files so that states before and after can be compared. One test checks the
 * dry run against the run that follows; the other kills a sort partway through and expects undo to
 * restore the sources.
 */
#include "tests/cli/CliChild.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedStateFolder.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class CompanionsCommandTest : public ::testing::Test {
protected:
    void SetUp() override { m_tmpDirEnv.SetPath(m_tmp.Path()); }

    CliResult Run(const std::vector<std::string>& args) {
        return RunCli(args, m_tmp / "stderr.txt");
    }

    std::vector<std::string> Sort(bool dryRun = false) const {
        std::vector<std::string> args = {"sort",          "--target",     m_target.string(),
                                         "--folder-rule", "Artist|Album", "--remove-sources",
                                         "--companions",  m_in.string()};
        if (dryRun) {
            // Goes in after "sort" at index 0, as an option of that subcommand.
            args.insert(args.begin() + 1, "--dry-run");
        }
        return args;
    }

    // Albums of a few songs, each song with its lyrics, each album with a
    // cover, a cue sheet naming its songs and a playlist.
    void MakeAlbums(int albums, int songs) {
        for (int a = 0; a < albums; ++a) {
            const std::string album = "Al" + std::to_string(a);
            // Artists repeat every three albums: of 12 albums, 0, 3, 6 and 9 lie under A0, so an
            // artist's folder can hold several.
            const fs::path folder = m_in / ("A" + std::to_string(a % 3)) / album;
            fs::create_directories(folder);
            std::string cue = "REM ripped\r\n";
            std::string playlist = "#EXTM3U\n";
            for (int s = 0; s < songs; ++s) {
                const std::string name = std::to_string(s) + ".mp3";
                std::ofstream(folder / name, std::ios::binary)
                    << MakeTaggedMp3("T" + std::to_string(s), "A" + std::to_string(a % 3), album);
                std::ofstream(folder / (std::to_string(s) + ".lrc"), std::ios::binary)
                    << "[00:00]" << album << s;
                // Both lists name the songs by their present file names, so a sort that renames
                // 0.mp3 has to write them over.
                cue += "FILE \"" + name + "\" MP3\r\n";
                playlist += name + "\n";
            }
            std::ofstream(folder / "cover.jpg", std::ios::binary) << "cover " << album;
            std::ofstream(folder / "album.cue", std::ios::binary) << cue;
            std::ofstream(folder / "album.m3u8", std::ios::binary) << playlist;
        }
    }

    // Maps each file to its bytes. Folders are recorded below m_in only: undo must bring back even
    // the source folders, while empty ones left below the target make no difference. A root that
    // does not exist adds nothing.
    std::map<fs::path, std::string> Snapshot() const {
        std::map<fs::path, std::string> files;
        for (const fs::path& root : {m_in, m_target}) {
            if (!fs::exists(root)) {
                continue;
            }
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

    // Songs and target lie in m_dir and the error output in m_tmp, so stderr.txt does not show up
    // in a Snapshot.
    TempDir m_dir;
    TempDir m_tmp;
    fs::path m_in = m_dir / "in";
    fs::path m_target = m_dir / "target";
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
    ScopedStateFolder m_state;
};

// Collects the quoted path after each arrow. The pattern is five characters long, so at + 5 is the
// first character of the path, and the search goes on from its closing quote.
std::set<std::string> Destinations(const std::string& dryOutput) {
    std::set<std::string> found;
    std::size_t at = 0;
    while ((at = dryOutput.find(" -> \"", at)) != std::string::npos) {
        const std::size_t start = at + 5;
        const std::size_t end = dryOutput.find('"', start);
        found.insert(dryOutput.substr(start, end - start));
        at = end;
    }
    return found;
}

// The dry run lists every move the run then makes, the companions'
// included, and the help names the option.
TEST_F(CompanionsCommandTest, DryRunListsWhatTheRunMoves) {
    MakeAlbums(2, 2);
    const auto before = Snapshot();
    const CliResult dry = Run(Sort(true));
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_NE(dry.out.find("更新附属文件"), std::string::npos) << dry.out;

    ASSERT_EQ(Run(Sort()).exitCode, 0);
    std::set<std::string> placed;
    for (const auto& item : fs::recursive_directory_iterator(m_target)) {
        if (item.is_regular_file()) {
            placed.insert(item.path().string());
        }
    }
    EXPECT_EQ(placed.size(), 14u) << "per album: 2 songs, 2 lyrics, cover, cue, playlist";
    // Compared as sets of full paths, so a move the dry run left out fails the test as much as one
    // it made up.
    EXPECT_EQ(Destinations(dry.out), placed);
    EXPECT_FALSE(fs::exists(m_in));
    EXPECT_EQ(ReadAll(m_target / "A0" / "Al0" / "album.m3u8"),
              "#EXTM3U\nA0 - T0.mp3\nA0 - T1.mp3\n");

    const CliResult help = Run({"sort", "--help"});
    EXPECT_NE(help.out.find("--companions"), std::string::npos);
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A sort killed among its companions (after a random number of their lines,
// and a random moment more, so the kill falls between a move and its record,
// or in the middle of writing a list over), then an undo: every file is back
// at its place with every byte it had.
TEST_F(CompanionsCommandTest, KilledAmongCompanionsThenUndoneLeavesEveryByte) {
    // The fixed seed gives the same line counts and delays in each run of the test, though where a
    // kill falls still depends on timing.
    std::mt19937 random(20261217);
    int amongCompanions = 0;
    for (int iteration = 0; iteration < 16; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        fs::remove_all(m_in);
        fs::remove_all(m_target);
        // With the journals removed as well, undo has only this iteration's run to find.
        fs::remove_all(m_state.JournalFolder());
        MakeAlbums(12, 3);
        const auto before = Snapshot();
        {
            CliChild sort(Sort(), m_tmp / "stderr.txt");
            ASSERT_TRUE(sort.Started());
            // 12 albums: 36 lyrics, 12 covers, cue sheets and playlists, and
            // 24 lists written over.
            const int lines = 1 + static_cast<int>(random() % 90);
            std::string out;
            // Ends early if the output does, when the sort finished before enough lines came.
            while (Count(out, "附属文件") < lines && sort.ReadSome(out)) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
            sort.Signal(SIGKILL);
            // The killed process must be gone before undo works on the same files.
            sort.Wait();
            // Adds 1 when enough companion lines were read and the closing line was not among
            // them. Other iterations still check undo, but do not count as a kill among the
            // companions.
            amongCompanions +=
                Count(out, "附属文件") >= lines && out.find("整理完毕") == std::string::npos;
        }
        const CliResult undo = Run({"undo"});
        ASSERT_EQ(undo.exitCode, 0) << undo.out << undo.err;
        EXPECT_EQ(Snapshot(), before);
    }
    // At least 9 of the 16 kills must count, or the test could pass while hardly ever interrupting
    // a companion's move.
    EXPECT_GT(amongCompanions, 8) << "too few kills fell among the companions' moves";
}

} // namespace
