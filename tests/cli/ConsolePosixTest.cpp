#include "platform/FileLockPosix.h"
#include "platform/UniqueFdPosix.h"
#include "tests/cli/CliChild.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedStateFolder.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

dev_t DeviceOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// How many bytes a new pipe holds before its writer has to wait.
std::size_t PipeCapacity() {
    std::size_t capacity = 1 << 20; // more than any system gives by default
#ifdef F_GETPIPE_SZ
    int fds[2];
    if (pipe(fds) == 0) {
        const int size = fcntl(fds[0], F_GETPIPE_SZ);
        if (size > 0) {
            capacity = static_cast<std::size_t>(size);
        }
        close(fds[0]);
        close(fds[1]);
    }
#endif
    return capacity;
}

// A folder of long names, so that each song's log line is long.
fs::path LongFolder(const fs::path& base) {
    return base / std::string(200, 'l') / std::string(200, 'm');
}

// Enough songs in the folder that the log lines of their moves, each longer
// than the folder's path, fill the pipe twice over: a run whose reader takes
// no more than its first lines cannot have ended, whatever the machine's load.
int SongsToOutgrowThePipe(const fs::path& folder) {
    return static_cast<int>(2 * PipeCapacity() / folder.native().size()) + 20;
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { m_tmpDirEnv.SetPath(m_tmp.Path()); }

    CliResult Run(const std::vector<std::string>& args, const fs::path& outFile = {}) {
        return RunCli(args, m_tmp / "stderr.txt", outFile);
    }

    // Tagged files in[0..count) below the given folder, each with its own
    // content, and where each is planned to go with the default rules.
    std::map<fs::path, fs::path> MakeSongs(const fs::path& folder, int count, std::size_t size) {
        std::map<fs::path, fs::path> planned;
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            const std::string title = "T" + std::to_string(i);
            const std::string artist = "A" + std::to_string(i % 10);
            const fs::path source = folder / ("f" + std::to_string(i) + ".mp3");
            const std::string content =
                MakeTaggedMp3(title, artist, "", std::string(size, 'a') + std::to_string(i));
            std::ofstream out(source, std::ios::binary);
            out << content;
            out.close();
            // Tens of megabytes go to /dev/shm, which may be small.
            EXPECT_TRUE(out.good()) << "cannot write " << source;
            m_contents[source] = content;
            planned[source] = m_target / artist / (artist + " - " + title + ".mp3");
        }
        return planned;
    }

    // Every file is whole at its source or at its planned place, never at
    // both and never lost; no private copy and no path list file is left.
    int CheckEveryFileAccountedFor(const std::map<fs::path, fs::path>& planned) {
        int moved = 0;
        for (const auto& [source, destination] : planned) {
            const bool here = fs::exists(source);
            const bool there = fs::exists(destination);
            EXPECT_NE(here, there) << source;
            EXPECT_EQ(ReadAll(here ? source : destination), m_contents[source]) << source;
            moved += there ? 1 : 0;
        }
        if (fs::exists(m_target)) {
            for (const auto& item : fs::recursive_directory_iterator(m_target)) {
                EXPECT_FALSE(item.path().filename().string().starts_with(".tunebrisk-"))
                    << item.path();
            }
        }
        EXPECT_EQ(FindNamed(m_tmp.Path(), "fileList8642.log"), std::vector<fs::path>{})
            << "the path list file was left";
        return moved;
    }

    TempDir m_dir;
    TempDir m_tmp;
    fs::path m_target = m_dir / "target";
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
    ScopedStateFolder m_state;
    std::map<fs::path, std::string> m_contents;
};

// --- Help and exit codes ----------------------------------------------------

struct HelpCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> mustSay; // on standard output
    std::vector<std::string> errorMustSay = {};
};

void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<std::string> kEverythingOfSort = {
    "--target",    "--folder-rule", "--rename",     "--id3v1-first", "--remove-sources",
    "--dry-run",   "Title",         "Artist|Album", "%Title",        "%Artist",
    "%Album",      "%Comment",      "%Year",        "其他",          "TUNEBRISK_CODEPAGE",
    "Exit status", "  0 ",          "  1 ",         "  2 "};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class HelpTest : public ConsoleTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpTest, PrintsToStandardOutputWithItsExitCode) {
    const HelpCase& c = GetParam();
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    if (c.exitCode == 0) {
        EXPECT_TRUE(result.err.empty()) << result.err;
        EXPECT_FALSE(result.out.empty());
    } else {
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_NE(result.err.find("usage:"), std::string::npos) << result.err;
    }
    for (const std::string& text : c.mustSay) {
        EXPECT_NE(result.out.find(text), std::string::npos) << "missing: " << text;
    }
    for (const std::string& text : c.errorMustSay) {
        EXPECT_NE(result.err.find(text), std::string::npos) << "missing: " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelpTest,
    ::testing::Values(
        HelpCase{"Help",
                 {"--help"},
                 0,
                 With({"tags", "sort", "runs", "undo [--dry-run] [RUN]", "TUNEBRISK_NO_JOURNAL",
                       "XDG_STATE_HOME"},
                      kEverythingOfSort)},
        HelpCase{"ShortHelp", {"-h"}, 0, With({"tags", "sort", "runs", "undo"}, kEverythingOfSort)},
        HelpCase{"RunsHelp", {"runs", "--help"}, 0, {"newest first", "journal", "undone"}},
        HelpCase{"UndoHelp",
                 {"undo", "--help"},
                 0,
                 {"--dry-run", "RUN", "\"last\"", "Nothing is overwritten", "Exit status"}},
        HelpCase{"UndoUnknownOption", {"undo", "--all"}, 2, {}, {"undo: "}},
        HelpCase{"SortHelp",
                 {"sort", "--help"},
                 0,
                 With({"sort [OPTIONS] SOURCE..."}, kEverythingOfSort)},
        HelpCase{"SortShortHelp", {"sort", "-h"}, 0, kEverythingOfSort},
        HelpCase{
            "TagsHelp", {"tags", "--help"}, 0, {"--id3v1-first", "FILE", "TUNEBRISK_CODEPAGE"}},
        HelpCase{"Version", {"--version"}, 0, {"tunebrisk-cli 0.3\n"}},
        HelpCase{"NoCommand", {}, 2, {}, {"subcommand is required"}},
        HelpCase{"UnknownCommand", {"play"}, 2, {}, {"unknown command \"play\""}},
        HelpCase{"UnknownOption", {"--fast"}, 2, {}, {"unknown option \"--fast\""}},
        HelpCase{"SortWithoutTarget", {"sort", "in"}, 2, {}},
        HelpCase{"TargetTwice", {"sort", "--target", "a", "--target", "b", "in"}, 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- How a run ends ---------------------------------------------------------

TEST_F(ConsoleTest, FinishedRunExitsZero) {
    const auto planned = MakeSongs(m_dir / "in", 3, 10);
    const CliResult result = Run({"sort", "--target", m_target.string(), (m_dir / "in").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out).back(), "谢谢您使用Tunebrisk 0.2 ^_^");
    EXPECT_EQ(CheckEveryFileAccountedFor(planned), 3);
}

// A write to the path list file that fails (here: the file-size limit, which
// the child inherits) ends the run and the dry run alike with exit code 1.
TEST_F(ConsoleTest, BrokenPathListExitsOneForTheRunAndTheDryRun) {
    const auto planned = MakeSongs(m_dir / "in", 20, 10);
    for (const bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        std::vector<std::string> args = {"sort", "--target", m_target.string()};
        if (dryRun) {
            args.push_back("--dry-run");
        }
        args.push_back((m_dir / "in").string());
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const CliResult result = Run(args);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(Lines(result.out).back(), "路径列表文件出错，整理已中止");
        EXPECT_EQ(CheckEveryFileAccountedFor(planned), 0);
    }
}

// Standard output that cannot be written is the only record of where files
// went: nothing is moved, and the exit code says so.
TEST_F(ConsoleTest, LogThatCannotBeWrittenExitsOneAndMovesNothing) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const auto planned = MakeSongs(m_dir / "in", 5, 10);
    const CliResult result =
        Run({"sort", "--target", m_target.string(), (m_dir / "in").string()}, "/dev/full");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot write the log"), std::string::npos) << result.err;
    EXPECT_EQ(CheckEveryFileAccountedFor(planned), 0);
}

// `sort ... | head -1`: the reader goes away after the first line. The run
// is not killed halfway; it stops after the file it is moving, cleans up and
// exits 1. Its log does not fit in the pipe, so it is still running when the
// reader goes.
TEST_F(ConsoleTest, ReaderThatGoesAwayStopsTheRunCleanly) {
    const fs::path in = LongFolder(m_dir / "in");
    const int count = SongsToOutgrowThePipe(in);
    const auto planned = MakeSongs(in, count, 10);
    ASSERT_FALSE(HasFailure());
    CliChild child({"sort", "--target", m_target.string(), in.string()}, m_tmp / "stderr.txt");
    ASSERT_TRUE(child.Started());
    std::string out;
    ASSERT_TRUE(child.ReadUntil(out, "\n"));
    child.CloseOutput();
    EXPECT_EQ(child.Wait(), 1) << "killed by SIGPIPE, or finished without noticing";
    EXPECT_NE(ReadAll(m_tmp / "stderr.txt").find("cannot write the log"), std::string::npos);
    EXPECT_LT(CheckEveryFileAccountedFor(planned), count) << "the run did not stop";
}

// SIGTERM and SIGINT stop the run between two files: the process exits on
// its own with code 1 after its last line, every file is whole at its source
// or its destination, and no private copy or path list file is left. The
// sources lie on another filesystem where one exists, so that each move is a
// copy that a signal could cut in two. Nothing more of the log is read until
// the signal is sent, and the log does not fit in the pipe, so the moves are
// still going when it comes.
class StopSignalTest : public ConsoleTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignalTest, StopsBetweenTwoFilesAndCleansUp) {
    std::optional<TempDir> shm;
    if (fs::is_directory("/dev/shm") && DeviceOf("/dev/shm") != DeviceOf(m_dir.Path())) {
        shm.emplace("/dev/shm");
    }
    const fs::path in = LongFolder(shm ? shm->Path() : m_dir.Path());
    const int count = SongsToOutgrowThePipe(in);
    const auto planned = MakeSongs(in, count, 20000);
    ASSERT_FALSE(HasFailure());
    CliChild child({"sort", "--target", m_target.string(), in.string()}, m_tmp / "stderr.txt");
    ASSERT_TRUE(child.Started());
    std::string out;
    ASSERT_TRUE(child.ReadUntil(out, "移动文件"));
    child.Signal(GetParam());
    child.ReadAll(out);
    EXPECT_EQ(child.Wait(), 1) << "killed by the signal instead of stopping";
    EXPECT_EQ(Lines(out).back(), "整理已中止");
    const int moved = CheckEveryFileAccountedFor(planned);
    EXPECT_LT(moved, count) << "the run did not stop";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// A private copy abandoned by a killed run is removed by the next run into
// the same target at once, old or young; one that a run going on holds (here
// this process, as that run would) stays, and so does anything else.
TEST_F(ConsoleTest, NextRunRemovesAbandonedCopiesOfOursOnly) {
    MakeSongs(m_dir / "in", 1, 10);
    const fs::path old = m_dir.WriteFile("target/.tunebrisk-Ab12cd.part", "old copy");
    const fs::path young = m_dir.WriteFile("target/A0/.tunebrisk-zz99ZZ.part", "young copy");
    const fs::path held = m_dir.WriteFile("target/.tunebrisk-held01.part", "being copied");
    const fs::path music = m_dir.WriteFile("target/.tunebrisk-Ab12cd.mp3", "music");
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const fs::path& path : {old, music}) {
        fs::last_write_time(path, dayAgo);
    }
    const platform::UniqueFd liveRun(open(held.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(platform::LockForWriting(liveRun.Get()));
    const CliResult result = Run({"sort", "--target", m_target.string(), (m_dir / "in").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(young));
    EXPECT_EQ(ReadAll(held), "being copied");
    EXPECT_EQ(ReadAll(music), "music");
}

// --- The dry run predicts the run -------------------------------------------

// The dry run's line for each file names the place the real run then logs
// and puts it: "SOURCE" -> "FOLDER/NAME" becomes 移动文件 "SOURCE" 到 "FOLDER"
// 成功, and "SOURCE" -> 失败 becomes 移动文件 "SOURCE" 失败.
TEST_F(ConsoleTest, DryRunPredictsTheRealRunLineByLine) {
    const auto song = [&](const std::string& path, const std::string& title,
                          const std::string& artist) {
        return m_dir.WriteFile(path, MakeTaggedMp3(title, artist, "Live", "audio " + path));
    };
    song("in/a.mp3", "Song", "Band");
    song("in/b.mp3", "Song", "Band");     // collides with a.mp3
    song("in/c.mp3", "Song", "Solo");     // Solo exists as a file
    song("in/d.mp3", "Tune", "Band");     // already in place below
    song("in/sub/b.mp3", "Song", "Band"); // collides twice
    song("target/Band/Live/Band - Tune.mp3", "Tune", "Band");
    m_dir.WriteFile("target/Solo", "a file where a folder should be");
    const fs::path inPlace = m_target / "Band" / "Live" / "Band - Tune.mp3";
    const std::vector<std::string> common = {
        "sort",          "--target",     m_target.string(),
        "--folder-rule", "Artist|Album", (m_dir / "in").string(),
        inPlace.string()};

    std::vector<std::string> dryArgs = common;
    dryArgs.insert(dryArgs.begin() + 1, "--dry-run");
    // in/sub/b.mp3 stays at its source, which both runs tell by their exit
    // status.
    const CliResult dry = Run(dryArgs);
    ASSERT_EQ(dry.exitCode, 3) << dry.err;
    const CliResult real = Run(common);
    ASSERT_EQ(real.exitCode, 3) << real.err;

    std::vector<std::string> expected;
    for (const std::string& line : Lines(dry.out)) {
        const std::size_t arrow = line.find(" -> ");
        ASSERT_NE(arrow, std::string::npos) << line;
        const std::string source = line.substr(0, arrow);
        const std::string where = line.substr(arrow + 4);
        if (where == "失败") {
            expected.push_back("移动文件 " + source + " 失败");
            continue;
        }
        const fs::path destination = where.substr(1, where.size() - 2);
        EXPECT_TRUE(fs::is_regular_file(destination)) << line;
        expected.push_back("移动文件 " + source + " 到 \"" + destination.parent_path().string() +
                           "\" 成功");
    }
    std::vector<std::string> logged;
    for (const std::string& line : Lines(real.out)) {
        if (line.starts_with("移动文件 ")) {
            logged.push_back(line);
        }
    }
    EXPECT_EQ(logged, expected);
    EXPECT_EQ(expected.size(), 6u);
}

} // namespace
