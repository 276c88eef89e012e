/*
 * Drives CFolder and CReadOnlyFile against real files, links, pipes, locks and file attributes on
 * POSIX. A test lays out entries in a temporary folder, opens a CFolder or a reader on them, runs
 * the calls under test, then looks at the disk to see what changed. Open, OpenChild and MoveInto
 * return an error code, so EXPECT_FALSE on them means success, while CReadOnlyFile::Open returns
 * true for success. The cross-volume tests skip themselves without a second filesystem. The last
 * of them races the moves against a writer thread and reads that thread's log only after joining
 * it.
 */
#include "platform/CFolder.h"
#include "platform/CReadOnlyFile.h"
#include "platform/FileLockPosix.h"
#include "platform/UniqueFdPosix.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::CFolder;
using platform::UniqueFd;

// Uses lstat, so a link is described itself and not its target. A failed call is recorded without
// stopping the test, and the zeroed struct is returned.
struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// ASSERT cannot be used in a function that returns a value, so a failed open is recorded and the
// test goes on with the folder as it is.
CFolder OpenFolder(const fs::path& path) {
    CFolder folder;
    bool created = false;
    EXPECT_FALSE(folder.Open(path, false, created)) << path;
    return folder;
}

class CFolderTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(CFolderTest, OpenMakesOnlyTheLastLevel) {
    CFolder folder;
    bool created = false;
    EXPECT_FALSE(folder.Open(dir / "new", true, created));
    EXPECT_TRUE(created);
    EXPECT_TRUE(fs::is_directory(dir / "new"));
    EXPECT_EQ(folder.Open(dir / "a" / "b", true, created), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(dir / "a"));
    // Finding the folder already there is a success even with the create flag on; only created
    // tells the two outcomes apart.
    EXPECT_FALSE(folder.Open(dir / "new", true, created));
    EXPECT_FALSE(created);
}

TEST_F(CFolderTest, OpenChildMakesAMissingFolderAndEntersAnExistingOne) {
    const CFolder root = OpenFolder(dir.Path());
    CFolder child;
    bool created = false;
    ASSERT_FALSE(root.OpenChild("Band", true, created, child));
    EXPECT_TRUE(created);
    CFolder again;
    ASSERT_FALSE(root.OpenChild("Band", true, created, again));
    EXPECT_FALSE(created);
    EXPECT_EQ(child.Identity(), again.Identity());
    EXPECT_EQ(child.Identity()->file, static_cast<std::uint64_t>(StatOf(dir / "Band").st_ino));
    EXPECT_EQ(root.OpenChild("Missing", false, created, child),
              std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(dir / "Missing"));
}

// Whatever stands at the name that is not a real folder is refused and left
// exactly as it was; nothing is made through a link.
struct Refusal {
    // Ends up in the test's name through the generator below, so it must be unique and hold
    // letters and digits only.
    const char* what;
    void (*make)(const TempDir& dir);
    std::errc expected;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.what;
}

class OpenChildRefusal : public CFolderTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OpenChildRefusal, LeavesTheEntryAlone) {
    dir.MakeFolder("elsewhere");
    GetParam().make(dir);
    const CFolder root = OpenFolder(dir.Path());
    CFolder child;
    // Starts as true so that the check below proves the call cleared it even though it failed.
    bool created = true;
    EXPECT_EQ(root.OpenChild("Band", true, created, child), GetParam().expected);
    EXPECT_FALSE(created);
    EXPECT_FALSE(child.IsOpen());
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// Both links give the same error whether or not the target exists, so it is the link itself that
// is refused. The pipe has no other end open; a call that waited for one would hang the test.
INSTANTIATE_TEST_SUITE_P(
    Entries, OpenChildRefusal,
    ::testing::Values(
        Refusal{"LinkToAFolder",
                [](const TempDir& d) { fs::create_directory_symlink(d / "elsewhere", d / "Band"); },
                std::errc::too_many_symbolic_link_levels},
        Refusal{"DanglingLink",
                [](const TempDir& d) { fs::create_symlink(d / "nowhere", d / "Band"); },
                std::errc::too_many_symbolic_link_levels},
        Refusal{"File", [](const TempDir& d) { d.WriteFile("Band", "not a folder"); },
                std::errc::not_a_directory},
        Refusal{"Pipe", [](const TempDir& d) { mkfifo((d / "Band").c_str(), 0600); },
                std::errc::not_a_directory}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CFolderTest, MoveIntoNeverWritesThroughALinkAtTheName) {
    const fs::path from = dir.WriteFile("src/a.mp3", "mine");
    const fs::path outside = dir.MakeFolder("outside");
    const fs::path target = dir.MakeFolder("target");
    // A check that follows links would take this name for free, since the target does not exist,
    // and the move could then create stolen.mp3 in outside.
    fs::create_symlink(outside / "stolen.mp3", target / "dangling.mp3");
    fs::create_symlink(from, target / "self.mp3");
    const CFolder folder = OpenFolder(target);

    EXPECT_EQ(folder.MoveInto(from, "dangling.mp3"), std::errc::file_exists);
    EXPECT_EQ(folder.MoveInto(from, "self.mp3"), std::errc::file_exists);

    EXPECT_EQ(ReadAll(from), "mine");
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_symlink(target / "dangling.mp3"));
}

TEST_F(CFolderTest, MoveIntoRefusesASourceThatIsNoRegularFile) {
    const fs::path real = dir.WriteFile("src/real.mp3", "mine");
    fs::create_symlink(real, dir / "src" / "link.mp3");
    ASSERT_EQ(mkfifo((dir / "src" / "pipe.mp3").c_str(), 0600), 0);
    const CFolder folder = OpenFolder(dir.MakeFolder("target"));

    // The link leads to a regular file, yet the source is judged as the entry it is: neither the
    // link nor its target is moved.
    EXPECT_EQ(folder.MoveInto(dir / "src" / "link.mp3", "a.mp3"),
              std::errc::operation_not_supported);
    EXPECT_EQ(folder.MoveInto(dir / "src" / "pipe.mp3", "b.mp3"),
              std::errc::operation_not_supported);
    EXPECT_TRUE(fs::is_symlink(dir / "src" / "link.mp3"));
    EXPECT_TRUE(fs::is_empty(dir / "target"));
}

TEST_F(CFolderTest, InspectDoesNotFollowALink) {
    dir.WriteFile("a.mp3", "x");
    // The relative target is resolved from the link's own folder, so the link does reach a regular
    // file and following it would report RegularFile.
    fs::create_symlink("a.mp3", dir / "link.mp3");
    const CFolder folder = OpenFolder(dir.Path());
    EXPECT_EQ(folder.Inspect("a.mp3")->kind, platform::EntryKind::RegularFile);
    EXPECT_EQ(folder.Inspect("link.mp3")->kind, platform::EntryKind::Link);
    EXPECT_FALSE(folder.Inspect("gone.mp3"));
}

// Only our own copies that no run holds are removed, at once however fresh
// they are; everything else of a similar look stays.
TEST_F(CFolderTest, RemoveAbandonedCopiesTakesOnlyCopiesNoRunHolds) {
    const fs::path target = dir.MakeFolder("target");
    dir.WriteFile("target/.tunebrisk-abC123.part", "stale");
    dir.WriteFile("target/.tunebrisk-zzzzzz.part", "stale too");
    // Near misses of the pattern the two names above fit, six letters or digits between the prefix
    // and .part: five characters, seven, an underscore, or a different ending. The song has
    // nothing of it.
    const std::vector<std::string> kept = {"song.mp3",
                                           ".tunebrisk-abc12.part",
                                           ".tunebrisk-abc1234.part",
                                           ".tunebrisk-abc123.mp3",
                                           ".tunebrisk-abc123.part.mp3",
                                           ".tunebrisk-ab_123.part",
                                           ".tunebrisk-abc123.aside"};
    for (const std::string& name : kept) {
        dir.WriteFile("target/" + name, "keep");
    }
    // From here on the names do fit the pattern, so the entries must be spared for what they are:
    // two folders, a link and a file under lock.
    dir.MakeFolder("target/.tunebrisk-folder.part");
    dir.MakeFolder("target/.tunebrisk-fold3r.part");
    fs::create_symlink(dir / "song.mp3", target / ".tunebrisk-link12.part");
    const fs::path locked = dir.WriteFile("target/.tunebrisk-lock12.part", "being written");
    const platform::UniqueFd run(open(locked.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(platform::LockForWriting(run.Get()));

    const CFolder folder = OpenFolder(target);
    EXPECT_EQ(folder.RemoveAbandonedCopies(), 2);

    EXPECT_FALSE(fs::exists(target / ".tunebrisk-abC123.part"));
    EXPECT_FALSE(fs::exists(target / ".tunebrisk-zzzzzz.part"));
    for (const std::string& name : kept) {
        EXPECT_EQ(ReadAll(target / name), "keep") << name;
    }
    EXPECT_TRUE(fs::is_directory(target / ".tunebrisk-fold3r.part"));
    EXPECT_TRUE(fs::is_symlink(target / ".tunebrisk-link12.part"));
    EXPECT_EQ(ReadAll(locked), "being written");
}

// Reading a pipe once waited forever for a writer: its open and its reads
// now fail or return at once, as a folder's do.
TEST_F(CFolderTest, ReadOnlyFileNeverWaitsForAPipe) {
    const fs::path pipe = dir / "pipe.mp3";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path file = dir.WriteFile("a.mp3", "data");
    std::uint8_t buffer[4] = {};
    // It is left open which call fails: the open may be refused, or it may succeed and the read
    // come back false.
    for (const fs::path& path : {pipe, dir.Path()}) {
        platform::CReadOnlyFile reader;
        EXPECT_FALSE(reader.Open(path) && reader.ReadAt(0, buffer)) << path;
    }
    platform::CReadOnlyFile reader;
    EXPECT_FALSE(reader.Open(dir / "gone.mp3"));
    ASSERT_TRUE(reader.Open(file));
    EXPECT_EQ(reader.ReadAt(0, buffer), 4u);
    EXPECT_EQ(reader.Size(), 4u);
}

// Reading a tag is no access to the music: the file's access time stays.
TEST_F(CFolderTest, ReadOnlyFileLeavesTheAccessTimeOfItsOwnFiles) {
    const fs::path file = dir.WriteFile("a.mp3", "data");
    // Access time first, then modification time. Access is set older than modification because a
    // relatime mount updates it on a read in that case, so an ordinary read would show up here.
    const struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    platform::CReadOnlyFile reader;
    ASSERT_TRUE(reader.Open(file));
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(reader.ReadAt(0, buffer), 4u);
    EXPECT_EQ(StatOf(file).st_atim.tv_sec, 1000000000);
}

// Moves between the shared-memory tmpfs and the disk, when both are there.
class CrossVolumeMoveInto : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory("/dev/shm")) {
            GTEST_SKIP() << "no /dev/shm to hold a second filesystem";
        }
        disk = std::make_unique<TempDir>();
        shm = std::make_unique<TempDir>("/dev/shm");
        // Within one filesystem a rename would do, and the copy across volumes would go untested.
        if (StatOf(disk->Path()).st_dev == StatOf(shm->Path()).st_dev) {
            GTEST_SKIP() << "/dev/shm and the temporary folder are on one filesystem";
        }
    }

    // Pointers, because the folders can only be made once SetUp has seen that /dev/shm exists.
    std::unique_ptr<TempDir> disk;
    std::unique_ptr<TempDir> shm;
};

TEST_F(CrossVolumeMoveInto, KeepsOwnerGroupModeAndExtendedAttributes) {
    const fs::path from = shm->WriteFile("a.mp3", "music");
    ASSERT_EQ(chmod(from.c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(from.c_str(), 65534, 65534), 0);
    }
    const bool hasAttribute = setxattr(from.c_str(), "user.rating", "5", 1, 0) == 0;
    const CFolder folder = OpenFolder(disk->Path());

    ASSERT_FALSE(folder.MoveInto(from, "b.mp3"));

    const fs::path to = *disk / "b.mp3";
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadAll(to), "music");
    const struct stat placed = StatOf(to);
    // The mask keeps the permission, set-id and sticky bits and drops the file type, so 0100640
    // becomes 0640.
    EXPECT_EQ(placed.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(placed.st_uid, 65534u);
        EXPECT_EQ(placed.st_gid, 65534u);
    }
    if (hasAttribute) {
        char value[8] = {};
        const ssize_t size = getxattr(to.c_str(), "user.rating", value, sizeof value);
        // A destination that cannot hold such attributes is let off. For other failures size is
        // -1, which max turns into 0, and the empty string then fails against 5.
        if (size >= 0 || errno != ENOTSUP) {
            EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))),
                      "5");
        }
    }
}

// A program that holds the source open for writing could write to it after
// the copy was checked, into a file about to be deleted: such a source
// stays. One that only reads it (a player) does not hold the move up.
TEST_F(CrossVolumeMoveInto, SourceOpenForWritingStaysOneOpenForReadingMoves) {
    const fs::path written = shm->WriteFile("written.mp3", "being tagged");
    const fs::path played = shm->WriteFile("played.mp3", "being played");
    const UniqueFd writer(open(written.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const UniqueFd player(open(played.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(writer.IsOpen() && player.IsOpen());
    const CFolder folder = OpenFolder(disk->Path());

    EXPECT_EQ(folder.MoveInto(written, "written.mp3"), std::errc::device_or_resource_busy);
    EXPECT_FALSE(folder.MoveInto(played, "played.mp3"));

    EXPECT_EQ(ReadAll(written), "being tagged");
    EXPECT_FALSE(fs::exists(*disk / "written.mp3"));
    EXPECT_FALSE(fs::exists(played));
    EXPECT_EQ(ReadAll(*disk / "played.mp3"), "being played");
    for (const TempDir* dir : {disk.get(), shm.get()}) {
        for (const auto& entry : fs::directory_iterator(dir->Path())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".tunebrisk-"))
                << entry.path();
        }
    }
}

// A writer appends to files by path while they are moved across volumes:
// every byte it managed to write must end up in the file, at its
// destination or (for a move given up) at its source.
TEST_F(CrossVolumeMoveInto, BytesAppendedDuringTheMoveAreNeverLost) {
    constexpr int kFiles = 200;
    const std::string body(64 * 1024, 'm');
    std::vector<fs::path> sources;
    for (int i = 0; i < kFiles; ++i) {
        sources.push_back(shm->WriteFile("f" + std::to_string(i) + ".mp3", body));
    }
    // Filled by the writer thread alone and read here only after the join, so it needs no lock.
    std::vector<std::string> appended(kFiles);
    std::atomic<int> current{0};
    std::atomic<bool> done{false};
    // For each file the writer appends a few chunks (none for some files) at
    // spread-out moments, so that writes meet every step of some moves and
    // others finish untouched.
    std::thread writer([&] {
        int seen = -1;
        int writes = 0;
        for (int round = 0; !done.load(); ++round) {
            const int i = current.load();
            if (i >= kFiles) {
                break;
            }
            if (i != seen) {
                seen = i;
                writes = 0;
            }
            // File i gets at most i % 4 chunks: none for file 4, three for file 7. Having reached
            // that number, the writer idles until current changes.
            if (writes >= i % 4) {
                std::this_thread::yield();
                continue;
            }
            // Without O_CREAT an open fails once the source has gone, so the writer cannot make a
            // new file at the old name and upset the later check that a moved source is missing.
            const int fd = open(sources[static_cast<std::size_t>(i)].c_str(), O_WRONLY | O_APPEND);
            if (fd < 0) {
                continue;
            }
            const std::string chunk = "<" + std::to_string(round) + ">";
            if (write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size())) {
                appended[static_cast<std::size_t>(i)] += chunk;
            }
            close(fd);
            ++writes;
            // Pauses of 0 to 1200 microseconds: 600 for file 7. With i % 4 above, the mix of chunk
            // count and pause repeats every 20 files.
            std::this_thread::sleep_for(std::chrono::microseconds(i % 5 * 300));
        }
    });
    const CFolder folder = OpenFolder(disk->Path());
    std::vector<bool> moved(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        // Published before the move starts, so that the writer aims at this file while it is being
        // moved.
        current.store(i);
        moved[static_cast<std::size_t>(i)] = !folder.MoveInto(sources[static_cast<std::size_t>(i)],
                                                              "f" + std::to_string(i) + ".mp3");
    }
    // Either store ends the writer's loop. The join must come before appended is read below.
    done.store(true);
    current.store(kFiles);
    writer.join();

    int movedCount = 0;
    for (int i = 0; i < kFiles; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const fs::path placed = *disk / ("f" + std::to_string(i) + ".mp3");
        const fs::path& where = moved[at] ? placed : sources[at];
        EXPECT_EQ(fs::exists(sources[at]), !moved[at]) << i;
        EXPECT_EQ(fs::exists(placed), moved[at]) << i;
        // The bytes must match in order as well as in number. Comparing inside EXPECT_TRUE keeps a
        // failure from printing two texts of 64 KiB or more.
        EXPECT_TRUE(ReadAll(where) == body + appended[at]) << "file " << i << " lost data";
        movedCount += moved[at] ? 1 : 0;
    }
    RecordProperty("moved", movedCount);
    // A run in which every move was given up would pass the checks above without testing a single
    // finished move.
    EXPECT_GT(movedCount, 0);
    for (const auto& entry : fs::directory_iterator(shm->Path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tunebrisk-")) << entry.path();
    }
}

} // namespace
