/*
 * Runs the console program's sort command as a child process on folders of generated MP3 files,
 * then judges it by exit status, standard output, standard error and what is left on disk. A test
 * writes its sources below one temporary folder, starts the command through the fixture and
 * compares the tree or the printed text afterwards. A second temporary folder takes the error
 * output and the program's own temporary files, so they do not show up in the compared tree. Exit
 * status 0 stands for a finished run, 2 for refused arguments and 3 for a file left at its source.
 * The kill test drives the child process directly, since it has to signal it midway.
 */
#include "engine/CTrackOrganizer.h"
#include "tests/cli/CliChild.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedStateFolder.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test fresh folders and environment settings. The temporary folder variable is set in
// the test process itself, so a child started later and an organizer created inside the test both
// work below m_tmp.
class SortCommandTest : public ::testing::Test {
protected:
    void SetUp() override { m_tmpDirEnv.SetPath(m_tmp.Path()); }

    // Puts the subcommand in front of the arguments and collects the child's result. The error
    // file lies in m_tmp and not in m_dir, as otherwise Snapshot would report it as a change made
    // by the command.
    CliResult Run(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"sort"};
        all.insert(all.end(), args.begin(), args.end());
        return RunCli(all, m_tmp / "stderr.txt");
    }

    // Every file below the work folder with its content.
    std::map<fs::path, std::string> Snapshot() const {
        // Folders get an entry of their own with a fixed marker as content, so a folder created or
        // removed by the command changes the map even when it holds no file. Two equal maps mean
        // the same paths with the same bytes.
        std::map<fs::path, std::string> files;
        for (const auto& item : fs::recursive_directory_iterator(m_dir.Path())) {
            files[item.path()] = item.is_regular_file() ? ReadAll(item.path()) : "<folder>";
        }
        return files;
    }

    TempDir m_dir;
    TempDir m_tmp;
    // Must be declared after m_dir, because members are initialized in order of declaration and
    // this path is built from that one. The folder is not created here, so a run that needs it has
    // to make it.
    fs::path m_target = m_dir / "target";
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
    ScopedStateFolder m_state;
};

// One refused command line. The words TARGET and SOURCE in args are placeholders, as the real
// paths exist only once the fixture has made its folders.
struct BadArguments {
    const char* what;
    std::vector<std::string> args;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const BadArguments& c, std::ostream* os) {
    *os << c.what;
}

class SortArgumentsTest : public SortCommandTest,
                          public ::testing::WithParamInterface<BadArguments> {};

TEST_P(SortArgumentsTest, RefusedWithExitCode2BeforeAnythingIsTouched) {
    const fs::path in = m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("Song", "Band", ""));
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) {
        // Only an argument equal to the whole word is replaced, so a rule such as "Artist|" passes
        // unchanged. The case "target is a file" becomes --target followed by the path of a.mp3
        // twice, which makes the source its own target.
        args.push_back(a == "TARGET" ? m_target.string() : a == "SOURCE" ? in.string() : a);
    }
    // Taken after the source is written and before the run, so the comparison at the end covers
    // the source as well as a target folder that should not appear.
    const auto before = Snapshot();
    const CliResult result = Run(args);
    EXPECT_EQ(result.exitCode, 2) << GetParam().what;
    EXPECT_FALSE(result.err.empty());
    EXPECT_TRUE(result.out.empty());
    EXPECT_EQ(Snapshot(), before);
}

// The first case passes no arguments at all, so the command line is just "sort". The other cases
// leave out one needed part or spoil one value, so that a refusal points at a single rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortArgumentsTest,
    ::testing::Values(
        BadArguments{"nothing", {}}, BadArguments{"no target", {"SOURCE"}},
        BadArguments{"target without value", {"SOURCE", "--target"}},
        BadArguments{"no source", {"--target", "TARGET"}},
        BadArguments{"unknown option", {"--target", "TARGET", "--fast", "SOURCE"}},
        BadArguments{"unknown field", {"--target", "TARGET", "--folder-rule", "Genre", "SOURCE"}},
        BadArguments{"empty second level",
                     {"--target", "TARGET", "--folder-rule", "Artist|", "SOURCE"}},
        BadArguments{"three levels",
                     {"--target", "TARGET", "--folder-rule", "Artist|Album|Year", "SOURCE"}},
        BadArguments{"lower-case placeholder",
                     {"--target", "TARGET", "--rename", "%title", "SOURCE"}},
        BadArguments{"blank rule", {"--target", "TARGET", "--rename", " ", "SOURCE"}},
        BadArguments{"target is a file", {"--target", "SOURCE", "SOURCE"}}));

TEST_F(SortCommandTest, DryRunPrintsThePlanAndTouchesNothing) {
    const fs::path a = m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("One", "Band", "Live"));
    // Same tags as a.mp3, so both files are planned as Band/Live/Band - One.mp3. The first one
    // gets that place and the second goes to the folder 其他 under its own name, b.mp3. The dry run
    // has to foresee this clash without any file being there yet.
    const fs::path b = m_dir.WriteFile("in/b.mp3", MakeTaggedMp3("One", "Band", "Live"));
    m_dir.WriteFile("in/c.mp3", MakeUntaggedMp3());
    const auto before = Snapshot();
    const CliResult result = Run({"--target", m_target.string(), "--folder-rule", "Artist|Album",
                                  "--dry-run", (m_dir / "in").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The whole output is compared, so the untagged c.mp3 must not be mentioned, and the two lines
    // must come in the order a, b.
    EXPECT_EQ(result.out, "\"" + a.string() + "\" -> \"" +
                              (m_target / "Band" / "Live" / "Band - One.mp3").string() + "\"\n\"" +
                              b.string() + "\" -> \"" + (m_target / "其他" / "b.mp3").string() +
                              "\"\n");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SortCommandTest, WholeRunPrintsTheRunPageLog) {
    const fs::path a = m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("One", "Band", ""));
    // The upper-case extension is deliberate: with the rule %Title the file must become Two.MP3,
    // so the rule replaces the name and the extension keeps its case.
    const fs::path file = m_dir.WriteFile("loose/Song.MP3", MakeTaggedMp3("Two", "Solo", ""));
    // Mixes a folder and a single file as sources. Both are emptied by the moves, but
    // --remove-sources may delete only the folder that was named itself, not the parent of the
    // named file.
    const CliResult result = Run({"--target", m_target.string(), "--rename", "%Title",
                                  "--remove-sources", (m_dir / "in").string(), file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string expected = "Tunebrisk 0.2 音乐整理软件\n"
                                 "开始整理指定文件\n"
                                 "正在读取所有文件\n"
                                 "读取所有文件完毕\n"
                                 "音乐文件数:2\n"
                                 "正在制作音乐信息链表。。。\n"
                                 "制作完毕\n"
                                 "开始整理。。。\n"
                                 "移动文件 \"" +
                                 a.string() + "\" 到 \"" + (m_target / "Band").string() +
                                 "\" 成功\n"
                                 "移动文件 \"" +
                                 file.string() + "\" 到 \"" + (m_target / "Solo").string() +
                                 "\" 成功\n"
                                 "整理完毕\n"
                                 "谢谢您使用Tunebrisk 0.2 ^_^\n";
    // An exact comparison pins wording, order and line breaks. A move line names the destination
    // folder only, so the new file names are checked on disk below.
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(ReadAll(m_target / "Band" / "One.mp3"), MakeTaggedMp3("One", "Band", ""));
    EXPECT_TRUE(fs::exists(m_target / "Solo" / "Two.MP3"));
    EXPECT_FALSE(fs::exists(m_dir / "in")) << "the emptied folder row is removed";
    EXPECT_TRUE(fs::exists(m_dir / "loose")) << "a file row never leads to a removal";
}

// A source that is not there adds nothing and the run goes on, as in the
// desktop program; the console names it, since a mistyped path would
// otherwise pass unnoticed.
// A run of the same user that holds its path list file while this one
// starts: both run, and neither leaves its file or folder behind.
TEST_F(SortCommandTest, RunsWhileAnotherRunOfTheUserHoldsItsPathList) {
    const fs::path a = m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("One", "Band", ""));
    CTrackOrganizer other;
    // The organizer lives in the test process and keeps its list open while the child runs. Its
    // entry /m/x.mp3 is only a line in that list and must not find its way into the child's run.
    ASSERT_TRUE(other.OpenPathList(nullptr));
    ASSERT_TRUE(other.AddFile("/m/x.mp3"));
    const CliResult result = Run({"--target", m_target.string(), (m_dir / "in").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - One.mp3"));
    EXPECT_FALSE(fs::exists(a));
    // Exactly one list file may be left, the one held here. A second entry would mean that the
    // child did not clean up, and an empty result that it deleted the list of the other run.
    EXPECT_EQ(FindNamed(m_tmp.Path(), "fileList8642.log"),
              std::vector<fs::path>{other.GetPathListPath()});
    // Remembered before Reset gives up the list. The parent folder has to be empty afterwards,
    // which covers the folders of both runs at once.
    const fs::path otherFolder = other.GetPathListPath().parent_path();
    other.Reset();
    EXPECT_TRUE(fs::is_empty(otherFolder.parent_path())) << "a run's folder was left";
}

TEST_F(SortCommandTest, MissingSourceIsNamedAndTheRunGoesOn) {
    const fs::path a = m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("One", "Band", ""));
    const fs::path missing = m_dir / "no such folder";
    // The missing path comes first, so finding the song from the second source shows that the run
    // carried on past it. The file count of 1 shows that the missing path was not counted.
    const CliResult result =
        Run({"--target", m_target.string(), missing.string(), (m_dir / "in").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(missing.string()), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("音乐文件数:1\n"), std::string::npos) << result.out;
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - One.mp3"));
}

TEST_F(SortCommandTest, WithoutATerminalTheSourcesStay) {
    m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("One", "Band", ""));
    // No --remove-sources is given. The song is still moved and the status is 0, but the emptied
    // folder must remain.
    const CliResult result = Run({"--target", m_target.string(), (m_dir / "in").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_directory(m_dir / "in"));
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - One.mp3"));
}

// Three files planned for one name and one present name: the first takes
// the planned place, the second the fallback, the third stays. The run tells
// that apart from a clean one by its exit status and says why on standard
// error; the dry run foresees the same.
TEST_F(SortCommandTest, AFileLeftAtItsSourceGivesExitStatus3AndItsReason) {
    for (const char* folder : {"x", "y", "z"}) {
        m_dir.WriteFile(fs::path("in") / folder / "a.mp3", MakeTaggedMp3("One", "Band", ""));
    }
    const fs::path third = m_dir / "in" / "z" / "a.mp3";
    // The dry run has to come first, while all three files are still at their sources. After the
    // real run only the one in z would be left, and the forecast would be about a different tree.
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "real run");
        std::vector<std::string> args = {"--target", m_target.string(), (m_dir / "in").string()};
        if (dryRun) {
            args.push_back("--dry-run");
        }
        const CliResult result = Run(args);
        EXPECT_EQ(result.exitCode, 3) << result.err;
        const std::string failed = dryRun ? "\"" + third.string() + "\" -> 失败\n"
                                          : "移动文件 \"" + third.string() + "\" 失败\n";
        EXPECT_NE(result.out.find(failed), std::string::npos) << result.out;
        EXPECT_NE(result.err.find("\"" + third.string() + "\" stayed where it was"),
                  std::string::npos)
            << result.err;
        // The expected reason is built from the error code instead of being spelled out, because
        // the message text differs between systems.
        EXPECT_NE(result.err.find(std::make_error_code(std::errc::file_exists).message()),
                  std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(fs::exists(third));
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - One.mp3"));
    EXPECT_TRUE(fs::exists(m_target / "其他" / "a.mp3"));
}

// Returns the number of the filesystem that holds the path, or 0 when it cannot be queried.
dev_t DeviceOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// A run killed at an arbitrary moment while moving: every file must still be
// whole at its source or at its destination. The sources are put on another
// filesystem where one exists, since moves there copy and are interruptible.
TEST_F(SortCommandTest, KilledRunLosesNoFile) {
    std::optional<TempDir> shm;
    if (fs::is_directory("/dev/shm") && DeviceOf("/dev/shm") != DeviceOf(m_dir.Path())) {
        shm.emplace("/dev/shm");
    }
    const fs::path in = shm ? shm->Path() / "in" : m_dir / "in";
    constexpr int kFiles = 3000;
    std::map<fs::path, std::string> expected; // final name -> content
    std::vector<std::pair<fs::path, std::string>> sources;
    for (int i = 0; i < kFiles; ++i) {
        const std::string title = "T" + std::to_string(i);
        const std::string artist = "A" + std::to_string(i % 40);
        // The content differs from file to file, so a mix-up between two files shows as well as a
        // loss. For i = 41 the artist is A1, the title T41, the filler 8000 times 'p' (41 % 26 =
        // 15) followed by "41", and the planned name A1/A1 - T41.mp3.
        const std::string content =
            MakeTaggedMp3(title, artist, "",
                          std::string(8000, static_cast<char>('a' + i % 26)) + std::to_string(i));
        const fs::path source = in / ("f" + std::to_string(i) + ".mp3");
        fs::create_directories(source.parent_path());
        std::ofstream out(source, std::ios::binary);
        out << content;
        out.close();
        // Checked after close, since buffered bytes may reach the disk only then. A short source
        // would later look like a file damaged by the run.
        ASSERT_TRUE(out.good()) << "cannot write " << source;
        sources.emplace_back(source, content);
        expected[m_target / artist / (artist + " - " + title + ".mp3")] = content;
    }

    std::string out;
    {
        CliChild child({"sort", "--target", m_target.string(), in.string()}, m_tmp / "stderr.txt");
        ASSERT_TRUE(child.Started());
        // Waits for the first move line, so the kill falls into the moving phase and not into
        // reading the tags. The loop also ends when there is no more output, so a child that stops
        // early cannot hang the test.
        while (out.find("移动文件") == std::string::npos && child.ReadSome(out)) {
        }
        child.Signal(SIGKILL);
        child.Wait();
    }

    int atSource = 0;
    int atDestination = 0;
    for (int i = 0; i < kFiles; ++i) {
        const auto& [source, content] = sources[static_cast<std::size_t>(i)];
        const std::string artist = "A" + std::to_string(i % 40);
        const fs::path destination =
            m_target / artist / (artist + " - T" + std::to_string(i) + ".mp3");
        // Existence alone is not enough, the bytes must match too. Both flags can be true for a
        // file that was copied but not yet removed from its source, so the two counts may add up
        // to more than 3000.
        const bool here = fs::exists(source) && ReadAll(source) == content;
        const bool there = fs::exists(destination) && ReadAll(destination) == content;
        EXPECT_TRUE(here || there) << "lost: " << source;
        atSource += here ? 1 : 0;
        atDestination += there ? 1 : 0;
    }
    // Nothing partial under a final name: every visible file in the target is
    // a whole copy of the file planned for that name.
    if (fs::exists(m_target)) {
        for (const auto& item : fs::recursive_directory_iterator(m_target)) {
            const std::string name = item.path().filename().string();
            // Names with a leading dot are not planned names, so a killed run may leave such a
            // file behind, even an incomplete one.
            if (!item.is_regular_file() || name.starts_with(".")) {
                continue;
            }
            const auto it = expected.find(item.path());
            ASSERT_NE(it, expected.end()) << "unexpected file " << item.path();
            EXPECT_EQ(ReadAll(item.path()), it->second) << item.path();
        }
    }
    RecordProperty("atSource", atSource);
    RecordProperty("atDestination", atDestination);
    // Without this the test would pass with no move done, as all files would still be whole at
    // their sources.
    EXPECT_GT(atDestination, 0) << "the run was killed before it moved anything";
}

} // namespace
