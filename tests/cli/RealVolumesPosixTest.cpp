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

    CliResult Sort(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"sort", "--target", m_target.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(m_sources.string());
        return RunCli(args, m_tmp / "stderr.txt");
    }

    fs::path WriteSource(const std::string& name, const std::string& content) {
        const fs::path path = m_sources / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    TempDir m_tmp;
    TempDir m_disk;
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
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
INSTANTIATE_TEST_SUITE_P(Volumes, CopyOffVolumeTest,
                         ::testing::Values(VolumeCase{Kind::ExFat, Layout::VolumeToDisk},
                                           VolumeCase{Kind::Fat32, Layout::VolumeToDisk},
                                           VolumeCase{Kind::Ntfs, Layout::VolumeToDisk}),
                         CaseName);

} // namespace
