#include "tests/cli/CliChild.h"
#include "tests/support/LoopVolume.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedStateFolder.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// Sorting onto and off real exFAT, FAT32 and NTFS volumes, mounted through
// the drivers in user space that desktops use for sticks, SD cards and
// Windows disks. These drivers offer neither the no-replace rename nor hard
// links (exFAT, FAT32) and keep no owner or mode; fusefat in addition stores
// no name beyond ASCII and stamps a file with the time of its rename, so the
// songs here have plain ASCII tags.

namespace fs = std::filesystem;

namespace {

using Kind = LoopVolume::Kind;

// Where the sources and the target lie: the disk of the temporary folder
// (ext4 or tmpfs) or the volume.
enum class Layout { DiskToVolume, VolumeToDisk, WithinVolume };

struct VolumeCase {
    Kind kind;
    Layout layout;
};

[[maybe_unused]] void PrintTo(const VolumeCase& c, std::ostream* os) {
    *os << LoopVolume::Name(c.kind)
        << (c.layout == Layout::DiskToVolume   ? " disk to volume"
            : c.layout == Layout::VolumeToDisk ? " volume to disk"
                                               : " within volume");
}

constexpr int kSongs = 30;

// A song's bytes: its tag, then a body of its own, longer than the 64 KiB
// at each end that identify a file, so that nothing of two songs is alike.
std::string Song(int i) {
    std::string body(150 * 1024 + static_cast<std::size_t>(i), '\0');
    for (std::size_t k = 0; k < body.size(); ++k) {
        body[k] = static_cast<char>((k * 31 + static_cast<std::size_t>(i) * 7 + k / 997) & 0xFF);
    }
    return MakeTaggedMp3("Song " + std::to_string(i), "Band " + std::to_string(i % 3), "", body);
}

// Every regular file below the folder, by its path, with its content.
std::map<fs::path, std::string> FilesBelow(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file()) {
            files[it->path()] = ReadAll(it->path());
        }
    }
    return files;
}

// Names of private copies and placeholders a move leaves when it goes wrong.
std::vector<fs::path> Leftovers(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& [path, content] : FilesBelow(folder)) {
        if (path.filename().string().rfind(".tunebrisk-", 0) == 0) {
            found.push_back(path);
        }
    }
    return found;
}

class RealVolumeTest : public ::testing::TestWithParam<VolumeCase> {
protected:
    void SetUp() override {
        m_tmpDirEnv.SetPath(m_tmp.Path());
        // The tags' Latin-1 text is read as such, not guessed.
        m_codePageEnv.Set("CP1252");
        m_volume = std::make_unique<LoopVolume>(GetParam().kind);
        if (!m_volume->Ready()) {
            GTEST_SKIP() << "no " << LoopVolume::Name(GetParam().kind)
                         << " volume: " << m_volume->SkipReason();
        }
        const Layout layout = GetParam().layout;
        m_sources = (layout == Layout::DiskToVolume ? m_disk.Path() : m_volume->Root()) / "in";
        m_target = (layout == Layout::VolumeToDisk ? m_disk.Path() : m_volume->Root()) / "Music";
        fs::create_directories(m_sources);
    }

    void TearDown() override { m_volume.reset(); }

    CliResult Sort(const std::vector<std::string>& extra,
                   const std::vector<std::string>& moreSources = {}) {
        std::vector<std::string> args = {"sort", "--target", m_target.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(m_sources.string());
        args.insert(args.end(), moreSources.begin(), moreSources.end());
        return RunCli(args, m_tmp / "stderr.txt");
    }

    // Runs the dry run, then the real run, and checks that the real run's
    // line for each file says what the dry run's did, and that each file is
    // where the dry run said. The real run's output is returned.
    CliResult SortAsTheDryRunSays(const std::vector<std::string>& moreSources = {}) {
        const CliResult plan = Sort({"--dry-run", "--rename", "%Title"}, moreSources);
        const CliResult real = Sort({"--rename", "%Title"}, moreSources);
        EXPECT_EQ(plan.exitCode, real.exitCode) << plan.err << real.err;
        std::vector<std::string> expected;
        std::vector<fs::path> places;
        std::istringstream lines(plan.out);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t arrow = line.find(" -> ");
            if (arrow == std::string::npos) {
                ADD_FAILURE() << line;
                continue;
            }
            const std::string source = line.substr(0, arrow);
            const std::string where = line.substr(arrow + 4);
            if (where == "失败") {
                expected.push_back("移动文件 " + source + " 失败");
                continue;
            }
            const fs::path destination = where.substr(1, where.size() - 2);
            places.push_back(destination);
            expected.push_back("移动文件 " + source + " 到 \"" +
                               destination.parent_path().string() + "\" 成功");
        }
        for (const std::string& line : expected) {
            EXPECT_NE(real.out.find(line + "\n"), std::string::npos)
                << "the dry run foresaw: " << line << "\nthe real run said:\n"
                << real.out;
        }
        for (const fs::path& place : places) {
            EXPECT_TRUE(fs::is_regular_file(place)) << place;
        }
        return real;
    }

    fs::path WriteSource(const std::string& name, const std::string& content) {
        const fs::path path = m_sources / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    TempDir m_tmp;
    TempDir m_disk;
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
    ScopedEnv m_codePageEnv{"TUNEBRISK_CODEPAGE"};
    ScopedStateFolder m_state;
    std::unique_ptr<LoopVolume> m_volume;
    fs::path m_sources;
    fs::path m_target;
};

// Every plain song is placed as planned, whole, once; nothing stays at the
// sources and no private copy or placeholder is left anywhere. The dry run
// named the same places beforehand.
TEST_P(RealVolumeTest, EveryPlainSongIsPlacedOnceAndNothingIsLeftBehind) {
    std::map<fs::path, std::string> expected;
    for (int i = 0; i < kSongs; ++i) {
        WriteSource("s" + std::to_string(i) + ".mp3", Song(i));
        const std::string band = "Band " + std::to_string(i % 3);
        expected[m_target / band / (band + " - Song " + std::to_string(i) + ".mp3")] = Song(i);
    }

    const CliResult dry = Sort({"--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    for (const auto& [path, content] : expected) {
        EXPECT_NE(dry.out.find("-> \"" + path.string() + "\"\n"), std::string::npos) << path;
    }
    const CliResult real = Sort({});
    ASSERT_EQ(real.exitCode, 0) << real.err << real.out;
    EXPECT_EQ(real.out.find("失败"), std::string::npos) << real.out;

    const auto placed = FilesBelow(m_target);
    EXPECT_EQ(placed.size(), expected.size());
    for (const auto& [path, content] : expected) {
        const auto found = placed.find(path);
        ASSERT_NE(found, placed.end()) << path;
        EXPECT_TRUE(found->second == content) << path << " differs from its source";
    }
    EXPECT_TRUE(FilesBelow(m_sources).empty());
    EXPECT_TRUE(Leftovers(m_target).empty());
    EXPECT_TRUE(Leftovers(m_sources.parent_path()).empty());
}

// Songs copied off a volume that keeps no modes (every file there shows
// 0777) get the mode of a new file, not an executable bit.
class CopyOffVolumeTest : public RealVolumeTest {};

TEST_P(CopyOffVolumeTest, CopiesAreNotExecutable) {
    WriteSource("a.mp3", Song(1));
    const CliResult real = Sort({});
    ASSERT_EQ(real.exitCode, 0) << real.err << real.out;
    struct stat info {};
    ASSERT_EQ(stat((m_target / "Band 1" / "Band 1 - Song 1.mp3").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u) << std::oct << info.st_mode;
}

// Tag values are used as they are: on a volume of a Windows filesystem the
// names that Windows refuses are not made, whatever the driver would take,
// and those files go to "其他" under their present names. A long name counts
// in UTF-16 units there, not in bytes, and fusefat stores no name beyond
// ASCII. The dry run foresees every one of these.
class TargetOnVolumeTest : public RealVolumeTest {};

TEST_P(TargetOnVolumeTest, NamesWindowsRefusesGoToTheOtherFolder) {
    const std::vector<std::pair<std::string, std::string>> songs = {
        {"What: Why?", "Band"},
        {"Say \"Hi\" <now> | *star*", "Band"},
        {"Song", "Greatest Hits Vol. 2."},
        {"CON", "Band"},
        {"AUX", "Band"},
        {"NUL", "Band"},
        {"COM1", "Band"},
        {"Plain", "Band"},
        {std::string(200, '\xE9'), "Band"}, // 200 times e acute: 400 bytes of UTF-8
        {"\xC4rger", "Band"},               // Aerger with the umlaut
    };
    for (std::size_t i = 0; i < songs.size(); ++i) {
        WriteSource("s" + std::to_string(i) + ".mp3",
                    MakeTaggedMp3(songs[i].first, songs[i].second, ""));
    }

    // fusefat cannot make the folder "其他" itself, so there the refused
    // files stay at their sources, and the run says so by its exit status.
    const bool asciiOnly = GetParam().kind == Kind::Fat32;
    const CliResult real = SortAsTheDryRunSays();
    EXPECT_EQ(real.exitCode, asciiOnly ? 3 : 0) << real.err;

    const fs::path refusedTo = asciiOnly ? m_sources : m_target / "其他";
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_TRUE(fs::exists(refusedTo / ("s" + std::to_string(i) + ".mp3"))) << i;
    }
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Plain.mp3"));
    EXPECT_FALSE(fs::exists(m_target / "Greatest Hits Vol. 2."));
    std::string longName;
    for (int i = 0; i < 200; ++i) {
        longName += "\xC3\xA9";
    }
    EXPECT_EQ(fs::exists(m_target / "Band" / (longName + ".mp3")), !asciiOnly);
    EXPECT_EQ(fs::exists(m_target / "Band" / "\xC3\x84rger.mp3"), !asciiOnly);
    const std::size_t stayed = asciiOnly ? 9 : 0;
    EXPECT_EQ(FilesBelow(m_sources).size(), stayed);
}

// A volume of a Windows filesystem sees "Love.mp3" and "LOVE.mp3" as one
// name: a file planned under the name of another entry in another case goes
// to "其他" and that entry stays as it was, while a file whose new name is
// its own in another case is renamed where it is.
TEST_P(TargetOnVolumeTest, NamesThatDifferOnlyInCase) {
    const fs::path band = m_target / "Band";
    fs::create_directories(band);
    const fs::path foreign = band / "Love.mp3";
    std::ofstream(foreign, std::ios::binary) << "not part of the run";
    WriteSource("a.mp3", MakeTaggedMp3("LOVE", "Band", ""));
    const fs::path own = band / "tune.mp3";
    std::ofstream(own, std::ios::binary) << MakeTaggedMp3("Tune", "Band", "");

    // fusefat cannot make "其他": there the refused song stays at its source.
    const bool asciiOnly = GetParam().kind == Kind::Fat32;
    const CliResult real = SortAsTheDryRunSays({own.string()});
    EXPECT_EQ(real.exitCode, asciiOnly ? 3 : 0) << real.err;

    EXPECT_EQ(ReadAll(foreign), "not part of the run");
    EXPECT_TRUE(fs::exists((asciiOnly ? m_sources : m_target / "其他") / "a.mp3"));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(band)) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Love.mp3", "Tune.mp3"}));
}

// A volume pulled out and plugged in again gives its files other device
// numbers, and on FAT and exFAT other file numbers as well: undo knows each
// file again by its size, its time as far as the volume keeps it, and the
// fingerprint of its bytes, and brings every one back, the emptied source
// folders included.
TEST_P(RealVolumeTest, UndoAfterTheVolumeWasPluggedInAgain) {
    // Each round writes songs of its own: fusefat cannot rewrite a file that
    // was written before the volume was mounted again (reads stop after the
    // first 1,024 bytes and writes are refused), a fault of the driver that
    // the copy's checks catch, so such files would stay where they are.
    std::map<fs::path, std::string> before;
    for (const bool anotherDevice : {false, true}) {
        SCOPED_TRACE(anotherDevice ? "on another loop device" : "on the same loop device");
        const fs::path album = m_sources / (anotherDevice ? "album2" : "album1");
        fs::create_directories(album);
        // Songs of their own, too, so that no planned place is taken: the
        // fallback folder's name is beyond what fusefat can store.
        for (int i = anotherDevice ? 100 : 0; i < (anotherDevice ? 112 : 12); ++i) {
            const fs::path path = album / ("s" + std::to_string(i) + ".mp3");
            std::ofstream(path, std::ios::binary) << Song(i);
            before[path] = Song(i);
        }
        const CliResult sort = Sort({"--remove-sources"});
        ASSERT_EQ(sort.exitCode, 0) << sort.err << sort.out;
        ASSERT_FALSE(fs::exists(album));
        ASSERT_TRUE(m_volume->Replug(anotherDevice));

        const CliResult undo = RunCli({"undo"}, m_tmp / "stderr.txt");
        EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
        EXPECT_TRUE(FilesBelow(m_sources) == before) << "not every song is back as it was";
        EXPECT_TRUE(FilesBelow(m_target).empty());
    }
}

std::vector<VolumeCase> AllCases() {
    std::vector<VolumeCase> cases;
    for (Kind kind : {Kind::ExFat, Kind::Fat32, Kind::Ntfs}) {
        for (Layout layout : {Layout::DiskToVolume, Layout::VolumeToDisk, Layout::WithinVolume}) {
            cases.push_back({kind, layout});
        }
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<VolumeCase>& info) {
    const Layout layout = info.param.layout;
    return std::string(LoopVolume::Name(info.param.kind)) +
           (layout == Layout::DiskToVolume   ? "_DiskToVolume"
            : layout == Layout::VolumeToDisk ? "_VolumeToDisk"
                                             : "_WithinVolume");
}

INSTANTIATE_TEST_SUITE_P(Volumes, RealVolumeTest, ::testing::ValuesIn(AllCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Volumes, TargetOnVolumeTest, ::testing::ValuesIn([] {
                             std::vector<VolumeCase> cases;
                             for (const VolumeCase& c : AllCases()) {
                                 if (c.layout != Layout::VolumeToDisk) {
                                     cases.push_back(c);
                                 }
                             }
                             return cases;
                         }()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Volumes, CopyOffVolumeTest,
                         ::testing::Values(VolumeCase{Kind::ExFat, Layout::VolumeToDisk},
                                           VolumeCase{Kind::Fat32, Layout::VolumeToDisk},
                                           VolumeCase{Kind::Ntfs, Layout::VolumeToDisk}),
                         CaseName);

} // namespace
