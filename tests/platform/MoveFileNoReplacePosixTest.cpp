#include "platform/CFolder.h"
#include "platform/FileLockPosix.h"
#include "platform/FileSystem.h"
#include "platform/RenameNoReplacePosix.h"
#include "platform/UniqueFdPosix.h"
#include "tests/platform/UnprivilegedPosix.h"
#include "tests/support/SyncHookPosix.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::MoveFileNoReplace;

struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Names left behind in a folder by a copy that did not finish.
std::vector<std::string> Leftovers(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().native();
        if (name.starts_with(".tunebrisk-")) {
            found.push_back(name);
        }
    }
    return found;
}

// Both ways of renaming without replace must keep the same promises; the
// link fallback is reached directly since no filesystem here needs it.
struct MoveWay {
    const char* label;
    std::error_code (*move)(const fs::path&, const fs::path&);
};

void PrintTo(const MoveWay& way, std::ostream* os) {
    *os << way.label;
}

class SameFilesystemMove : public ::testing::TestWithParam<MoveWay> {
protected:
    std::error_code Move(const fs::path& from, const fs::path& to) {
        return GetParam().move(from, to);
    }
    TempDir dir;
};

TEST_P(SameFilesystemMove, RenamesTheFileItself) {
    const fs::path from = dir.WriteFile("src/a.mp3", "music");
    const fs::path to = dir.MakeFolder("dst") / "b.mp3";
    const ino_t inode = StatOf(from).st_ino;

    ASSERT_FALSE(Move(from, to));

    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadAll(to), "music");
    EXPECT_EQ(StatOf(to).st_ino, inode) << "a rename within one filesystem copies nothing";
}

TEST_P(SameFilesystemMove, NeverReplacesAnExistingEntry) {
    const fs::path from = dir.WriteFile("a.mp3", "mine");
    const fs::path file = dir.WriteFile("taken.mp3", "theirs");
    const fs::path folder = dir.MakeFolder("folder.mp3");
    fs::create_symlink("nowhere", dir / "dangling.mp3");

    for (const fs::path& to : {file, folder, dir / "dangling.mp3", from}) {
        SCOPED_TRACE(to);
        EXPECT_EQ(Move(from, to), std::errc::file_exists);
    }
    EXPECT_EQ(ReadAll(from), "mine");
    EXPECT_EQ(ReadAll(file), "theirs");
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.mp3"));
}

TEST_P(SameFilesystemMove, MissingSourceOrDestinationFolderIsAnError) {
    const fs::path from = dir.WriteFile("a.mp3", "mine");

    EXPECT_EQ(Move(dir / "gone.mp3", dir / "b.mp3"), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(dir / "b.mp3"));
    EXPECT_EQ(Move(from, dir / "nofolder" / "b.mp3"), std::errc::no_such_file_or_directory);
    EXPECT_EQ(ReadAll(from), "mine");
}

INSTANTIATE_TEST_SUITE_P(Ways, SameFilesystemMove,
                         ::testing::Values(MoveWay{"Move", &platform::MoveFileNoReplace},
                                           MoveWay{"LinkThenUnlink", &platform::LinkThenUnlink},
                                           MoveWay{"ReserveThenRename",
                                                   &platform::ReserveThenRename}),
                         [](const auto& info) { return std::string(info.param.label); });

// A rename the system refuses after the name was reserved (a folder cannot
// go over a file) takes the placeholder away again.
TEST(ReserveThenRename, AFailedRenameLeavesNoPlaceholder) {
    TempDir dir;
    const fs::path folder = dir.MakeFolder("album");

    EXPECT_TRUE(platform::ReserveThenRename(folder, dir / "a.mp3"));

    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(dir / "a.mp3"));
}

TEST(MoveFileNoReplace, ReadOnlyDestinationFolderRefusesAndKeepsTheSource) {
    TempDir dir;
    const fs::path from = dir.WriteFile("src/a.mp3", "mine");
    const fs::path target = dir.MakeFolder("locked");
    const auto result = RunUnprivileged({dir.Path()}, [&] {
        if (chmod(target.c_str(), 0555) != 0) {
            return 1;
        }
        return MoveFileNoReplace(from, target / "a.mp3").value();
    });
    if (!result) {
        GTEST_SKIP() << "running as root and no ordinary user can be taken on, so folder "
                        "permissions cannot be seen";
    }
    EXPECT_EQ(*result, EACCES);
    EXPECT_EQ(ReadAll(from), "mine");
    EXPECT_TRUE(fs::is_empty(target));
}

// A move between two filesystems: the shared-memory tmpfs and the disk that
// holds the usual temporary folder, when the machine has both.
class CrossFilesystemMove : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path memory = "/dev/shm";
        std::error_code ec;
        if (!fs::is_directory(memory, ec)) {
            GTEST_SKIP() << "no " << memory << " here, so no second filesystem to move across";
        }
        disk = std::make_unique<TempDir>();
        shm = std::make_unique<TempDir>(memory);
        if (StatOf(disk->Path()).st_dev == StatOf(shm->Path()).st_dev) {
            GTEST_SKIP() << memory << " and " << fs::temp_directory_path()
                         << " are on one filesystem, so no move across filesystems can be made";
        }
    }

    std::unique_ptr<TempDir> disk;
    std::unique_ptr<TempDir> shm;
};

TEST_F(CrossFilesystemMove, CopiesDataModeAndTimeThenRemovesTheSource) {
    std::string data(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 7 + i / 4096);
    }
    const fs::path from = shm->WriteFile("a.mp3", data);
    ASSERT_EQ(chmod(from.c_str(), 0640), 0);
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, from.c_str(), times, 0), 0);
    const fs::path to = disk->MakeFolder("Artist") / "Title.mp3";

    ASSERT_FALSE(MoveFileNoReplace(from, to));

    EXPECT_FALSE(fs::exists(from));
    EXPECT_TRUE(ReadAll(to) == data) << "the copy differs from the source";
    const struct stat placed = StatOf(to);
    EXPECT_EQ(placed.st_mode & 07777, 0640u);
    EXPECT_EQ(placed.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(placed.st_mtim.tv_nsec, 123456789);
    EXPECT_TRUE(Leftovers(to.parent_path()).empty());
}

TEST_F(CrossFilesystemMove, WorksFromDiskToMemoryAndForAnEmptyFile) {
    const fs::path from = disk->WriteFile("empty.mp3", "");
    const fs::path to = *shm / "empty.mp3";

    ASSERT_FALSE(MoveFileNoReplace(from, to));

    EXPECT_FALSE(fs::exists(from));
    EXPECT_TRUE(fs::is_regular_file(to));
    EXPECT_EQ(fs::file_size(to), 0u);
}

TEST_F(CrossFilesystemMove, ExistingDestinationKeepsBothFilesAndLeavesNothingBehind) {
    const fs::path from = shm->WriteFile("a.mp3", "mine");
    const fs::path to = disk->WriteFile("a.mp3", "theirs");

    EXPECT_EQ(MoveFileNoReplace(from, to), std::errc::file_exists);

    EXPECT_EQ(ReadAll(from), "mine");
    EXPECT_EQ(ReadAll(to), "theirs");
    EXPECT_TRUE(Leftovers(disk->Path()).empty());
}

TEST_F(CrossFilesystemMove, MissingSourceCreatesNothing) {
    EXPECT_EQ(MoveFileNoReplace(*shm / "gone.mp3", *disk / "a.mp3"),
              std::errc::no_such_file_or_directory);
    EXPECT_TRUE(fs::is_empty(disk->Path()));
}

TEST_F(CrossFilesystemMove, ReadOnlyDestinationFolderKeepsTheSource) {
    const fs::path from = shm->WriteFile("a.mp3", "mine");
    const fs::path target = disk->MakeFolder("locked");
    const auto result = RunUnprivileged({shm->Path(), disk->Path()}, [&] {
        if (chmod(target.c_str(), 0555) != 0) {
            return 1;
        }
        return MoveFileNoReplace(from, target / "a.mp3").value();
    });
    if (!result) {
        GTEST_SKIP() << "running as root and no ordinary user can be taken on";
    }
    EXPECT_EQ(*result, EACCES);
    EXPECT_EQ(ReadAll(from), "mine");
    EXPECT_TRUE(fs::is_empty(target));
}

// The copy is already in place when the source turns out to be undeletable;
// the copy must then be taken back so the failed move leaves one file.
TEST_F(CrossFilesystemMove, UndeletableSourceTakesTheCopyBack) {
    const fs::path source = shm->MakeFolder("locked");
    const fs::path from = shm->WriteFile("locked/a.mp3", "mine");
    const fs::path to = *disk / "a.mp3";
    const auto result = RunUnprivileged({shm->Path(), disk->Path()}, [&] {
        if (chmod(source.c_str(), 0555) != 0) {
            return 1;
        }
        return MoveFileNoReplace(from, to).value();
    });
    if (!result) {
        GTEST_SKIP() << "running as root and no ordinary user can be taken on";
    }
    EXPECT_EQ(*result, EACCES);
    EXPECT_EQ(ReadAll(from), "mine");
    EXPECT_FALSE(fs::exists(to));
    EXPECT_TRUE(fs::is_empty(disk->Path()));
}

// A program that removes duplicates sees the copy appear and removes the
// source, between the copy being put in place and the source being set
// aside. The copy is then the last of the file: it must stay, and the move
// counts as done.
TEST_F(CrossFilesystemMove, SourceRemovedOnceTheCopyIsInPlaceLeavesTheCopy) {
    const fs::path from = shm->WriteFile("a.mp3", "only one left");
    const fs::path to = *disk / "a.mp3";
    OnNextFolderSync([&] { ASSERT_TRUE(fs::remove(from)); });

    EXPECT_FALSE(MoveFileNoReplace(from, to));

    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadAll(to), "only one left");
    EXPECT_TRUE(Leftovers(disk->Path()).empty());
    EXPECT_TRUE(Leftovers(shm->Path()).empty());
}

// The source renamed in that moment still exists, under its new name: the
// copy is taken back, so the file is not there twice.
TEST_F(CrossFilesystemMove, SourceRenamedOnceTheCopyIsInPlaceTakesTheCopyBack) {
    const fs::path from = shm->WriteFile("a.mp3", "renamed");
    const fs::path renamed = *shm / "b.mp3";
    const fs::path to = *disk / "a.mp3";
    OnNextFolderSync([&] { fs::rename(from, renamed); });

    EXPECT_TRUE(MoveFileNoReplace(from, to));

    EXPECT_EQ(ReadAll(renamed), "renamed");
    EXPECT_FALSE(fs::exists(to));
    EXPECT_TRUE(Leftovers(disk->Path()).empty());
}

// A second run meets a file that a first run is moving across filesystems
// (and so holds): it leaves the file alone, untouched, and makes no copy.
TEST_F(CrossFilesystemMove, ASourceAnotherRunHoldsIsLeftAlone) {
    const fs::path from = shm->WriteFile("a.mp3", "being moved");
    const fs::path to = *disk / "a.mp3";
    const platform::UniqueFd firstRun(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(platform::ClaimForReading(firstRun.Get()));

    EXPECT_EQ(MoveFileNoReplace(from, to), std::errc::device_or_resource_busy);

    EXPECT_EQ(ReadAll(from), "being moved");
    EXPECT_TRUE(fs::is_empty(disk->Path()));
}

// A run that cleans the destination folder while a copy is being made there
// (a second run entering the folder) never removes that copy: its run holds
// it from its first byte.
TEST_F(CrossFilesystemMove, ACopyBeingMadeIsNeverCleanedAway) {
    const fs::path from = shm->WriteFile("a.mp3", "being copied");
    const fs::path to = *disk / "a.mp3";
    int removed = -1;
    std::vector<std::string> during;
    OnNextFileSync([&] {
        bool created = false;
        platform::CFolder folder;
        ASSERT_FALSE(folder.Open(disk->Path(), false, created));
        removed = folder.RemoveAbandonedCopies();
        during = Leftovers(disk->Path());
    });

    EXPECT_FALSE(MoveFileNoReplace(from, to));

    EXPECT_EQ(removed, 0);
    EXPECT_EQ(during.size(), 1u) << "the copy under its hidden name";
    EXPECT_EQ(ReadAll(to), "being copied");
    EXPECT_FALSE(fs::exists(from));
}

TEST_F(CrossFilesystemMove, RefusesASourceThatIsNoRegularFile) {
    fs::create_symlink("nowhere", *shm / "link.mp3");
    EXPECT_TRUE(MoveFileNoReplace(*shm / "link.mp3", *disk / "link.mp3"));
    EXPECT_TRUE(fs::is_symlink(*shm / "link.mp3"));
    EXPECT_TRUE(fs::is_empty(disk->Path()));
}

} // namespace
