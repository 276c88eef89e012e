/*
 * Checks where platform::CPrivateFolder makes its folder on POSIX systems, who may enter it and
 * what is left afterwards. The fixture points the temp variable at a TempDir of its own and unsets
 * XDG_RUNTIME_DIR, so the parent the class chooses can be compared with one worked out here. The
 * tests call Create, inspect the path's owner and mode, and then look at what Remove or the
 * destructor left. Two parameterised suites vary the surroundings: something already standing at
 * the parent's name, and a runtime folder that may or may not qualify. A true result from Create
 * means failure, hence the ASSERT_FALSE around it.
 */
#include "platform/CPrivateFolder.h"
#include "tests/platform/UnprivilegedPosix.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Held as a pair so that one lstat answers both questions a privacy check asks: whose entry it is
// and who may use it.
struct Owner {
    uid_t user = 0;
    mode_t mode = 0;
};

// The owner and access bits of the entry itself, a link not followed.
Owner OwnerOf(const fs::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        // No process runs as user -1 and no test expects mode 0, so a missing entry fails the
        // comparisons instead of passing by chance.
        return {static_cast<uid_t>(-1), 0};
    }
    // The mask drops the file type but keeps the setuid, setgid and sticky bits along with the
    // nine access bits. A folder with mode 01700 therefore does not pass for 0700.
    return {info.st_uid, static_cast<mode_t>(info.st_mode & 07777)};
}

// Both calls follow a link, so a link to an empty folder counts as one here; callers that care
// must test for the link themselves. The directory test comes first because is_empty throws on a
// missing path and would take an empty file for an empty folder.
bool IsEmptyFolder(const fs::path& path) {
    return fs::is_directory(path) && fs::is_empty(path);
}

class PrivateFolderPosix : public ::testing::Test {
protected:
    // Runs before each test body. Without the Unset, a runtime folder from the session running the
    // tests could be chosen instead of the temp folder, and the expected parents would be wrong.
    void SetUp() override {
        m_tmpDir.SetPath(m_tmp.Path());
        m_runtime.Unset();
    }

    // The parent expected when no runtime folder is used. For effective user 1000 it is
    // "tunebrisk-1000" in the temp folder. It is only a path: nothing is created by asking for it.
    fs::path UserFolder() const { return m_tmp / ("tunebrisk-" + std::to_string(geteuid())); }

    // A folder of this user with access for the user alone.
    static void ExpectPrivate(const fs::path& path) {
        // Asked separately because is_directory follows links and would accept a link to a folder.
        EXPECT_FALSE(fs::is_symlink(path)) << path;
        EXPECT_TRUE(fs::is_directory(path)) << path;
        EXPECT_EQ(OwnerOf(path).user, geteuid()) << path;
        EXPECT_EQ(OwnerOf(path).mode, 0700u) << path;
    }

    // Declared before the two variables, so it is destroyed after them: the folder outlives the
    // settings that name it.
    TempDir m_tmp;
    ScopedEnv m_tmpDir{kTempFolderVariable};
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR"};
};

TEST_F(PrivateFolderPosix, IsMadeInAFolderOfTheUserAloneAndGoesAway) {
    // Lives outside the block so the path can still be checked after the destructor of folder has
    // run.
    fs::path made;
    {
        platform::CPrivateFolder folder;
        EXPECT_TRUE(folder.Path().empty());
        ASSERT_FALSE(folder.Create());
        made = folder.Path();
        EXPECT_EQ(made.parent_path(), UserFolder());
        ExpectPrivate(UserFolder());
        ExpectPrivate(made);
    }
    EXPECT_FALSE(fs::exists(made));
    // Only the inner folder goes with the object. The per-user parent stays, empty, for later use.
    EXPECT_TRUE(IsEmptyFolder(UserFolder()));
}

TEST_F(PrivateFolderPosix, TwoAtOnceNeverMeetAndAFullOneIsLeft) {
    platform::CPrivateFolder first;
    platform::CPrivateFolder second;
    ASSERT_FALSE(first.Create());
    ASSERT_FALSE(second.Create());
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_TRUE(IsEmptyFolder(first.Path()));
    EXPECT_TRUE(IsEmptyFolder(second.Path()));
    // What is still inside is not the folder's to delete.
    const fs::path kept = m_tmp.WriteFile(first.Path() / "kept", "x");
    const fs::path old = first.Path();
    // A second Create on the same object moves on to a new folder. The old one holds a file by
    // now, so it must survive with its content.
    ASSERT_FALSE(first.Create());
    EXPECT_NE(first.Path(), old);
    EXPECT_EQ(ReadAll(kept), "x");
    second.Remove();
    EXPECT_TRUE(second.Path().empty());
}

// Another user can open nothing inside, not even by a name guessed right.
TEST_F(PrivateFolderPosix, AnotherUserCannotReadInside) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can act as another user";
    }
    platform::CPrivateFolder folder;
    ASSERT_FALSE(folder.Create());
    const fs::path file = m_tmp.WriteFile(folder.Path() / "fileList8642.log", "secret");
    // Everyone may read the file by its own mode, so only the closed folder above it can make the
    // open fail.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    // The function answers 0 when the open was refused and 1 when it worked. An empty result means
    // it could not be run as another user, which is a skip and not a failure.
    const std::optional<int> result = RunUnprivileged({}, [&file] {
        const int fd = open(file.c_str(), O_RDONLY);
        return fd < 0 ? 0 : 1;
    });
    if (!result) {
        GTEST_SKIP() << "no other user could be taken on";
    }
    EXPECT_EQ(*result, 0) << "another user read the file";
    // Emptied by hand before folder is destroyed, since a folder that still holds something is
    // left in place.
    fs::remove(file);
}

// Something already at the name of the user's folder: the folder is made
// elsewhere, nothing is put into or through what was there, and that is
// left as it was.
struct TakenCase {
    const char* name;
    // Puts something at the name; returns false when it cannot be done here.
    std::function<bool(const fs::path& at, const fs::path& victim)> plant;
    // Run while the private folder still exists, to show that what was planted has not been
    // changed.
    std::function<void(const fs::path& at)> check;
};

class PrivateFolderTakenPosix : public PrivateFolderPosix,
                                public ::testing::WithParamInterface<TakenCase> {};

TEST_P(PrivateFolderTakenPosix, IsAvoidedAndNeverFollowed) {
    const fs::path victim = m_tmp.MakeFolder("victim");
    // A plant that returns false skips the case, and in this list that is expected only of the
    // chown one.
    if (!GetParam().plant(UserFolder(), victim)) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    platform::CPrivateFolder folder;
    ASSERT_FALSE(folder.Create());
    // The fallback sits directly in the temp folder, under the taken name plus a dash and a
    // further part: with "tunebrisk-1000" taken, the name begins "tunebrisk-1000-".
    EXPECT_EQ(folder.Path().parent_path(), m_tmp.Path());
    EXPECT_TRUE(
        folder.Path().filename().string().starts_with(UserFolder().filename().string() + "-"))
        << folder.Path();
    ExpectPrivate(folder.Path());
    // In the link case the planted link leads here, so anything found inside would mean the link
    // had been followed.
    EXPECT_TRUE(IsEmptyFolder(victim));
    GetParam().check(UserFolder());
    const fs::path made = folder.Path();
    folder.Remove();
    EXPECT_FALSE(fs::exists(made));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateFolderTakenPosix,
    ::testing::Values(TakenCase{"LinkToAFolder",
                                [](const fs::path& at, const fs::path& victim) {
                                    fs::create_directory_symlink(victim, at);
                                    return true;
                                },
                                [](const fs::path& at) { EXPECT_TRUE(fs::is_symlink(at)); }},
                      TakenCase{"FolderOpenToAll",
                                [](const fs::path& at, const fs::path&) {
                                    fs::create_directory(at);
                                    // The mode is set in a second step because the umask cuts down
                                    // what create_directory asks for.
                                    return chmod(at.c_str(), 0777) == 0;
                                },
                                [](const fs::path& at) {
                                    EXPECT_EQ(OwnerOf(at).mode, 0777u);
                                    EXPECT_TRUE(IsEmptyFolder(at));
                                }},
                      TakenCase{"AnotherUsersFolder",
                                [](const fs::path& at, const fs::path&) {
                                    fs::create_directory(at);
                                    // The order matters: chown is tried only as root, and any
                                    // other user gets false here and the case is skipped. Mode
                                    // 0700 makes the owner the only thing wrong with this folder.
                                    return chmod(at.c_str(), 0700) == 0 && geteuid() == 0 &&
                                           chown(at.c_str(), kOtherUserId, kOtherUserId) == 0;
                                },
                                [](const fs::path& at) {
                                    EXPECT_EQ(OwnerOf(at).user, kOtherUserId);
                                    EXPECT_TRUE(IsEmptyFolder(at));
                                }},
                      TakenCase{"File",
                                [](const fs::path& at, const fs::path&) {
                                    std::ofstream(at) << "theirs";
                                    return true;
                                },
                                [](const fs::path& at) { EXPECT_EQ(ReadAll(at), "theirs"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's runtime folder is taken when it is the user's alone, and
// passed over otherwise.
struct RuntimeCase {
    const char* name;
    mode_t mode;
    bool relative;
    // Whether the runtime folder is expected to be chosen; if not, the temp folder's per-user
    // parent is.
    bool used;
};

class PrivateFolderRuntimePosix : public PrivateFolderPosix,
                                  public ::testing::WithParamInterface<RuntimeCase> {};

TEST_P(PrivateFolderRuntimePosix, IsTakenOnlyWhenPrivate) {
    const fs::path runtime = m_tmp.MakeFolder("runtime");
    ASSERT_EQ(chmod(runtime.c_str(), GetParam().mode), 0);
    // The relative form leads to the same folder from the current directory. As its mode is 0700
    // in that case, being relative is the only reason left to pass it over.
    m_runtime.SetPath(GetParam().relative ? runtime.lexically_relative(fs::current_path())
                                          : runtime);
    platform::CPrivateFolder folder;
    ASSERT_FALSE(folder.Create());
    // Inside the runtime folder the parent has no user number in its name, while in the shared
    // temp folder it has one.
    const fs::path expected = GetParam().used ? runtime / "tunebrisk" : UserFolder();
    EXPECT_EQ(folder.Path().parent_path(), expected);
    ExpectPrivate(expected);
    if (!GetParam().used) {
        // A runtime folder that is passed over must not be left with a half-made parent in it.
        EXPECT_TRUE(IsEmptyFolder(runtime));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PrivateFolderRuntimePosix,
                         ::testing::Values(RuntimeCase{"UserOnly", 0700, false, true},
                                           RuntimeCase{"ReadableByOthers", 0755, false, false},
                                           RuntimeCase{"Relative", 0700, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pid that was a process's a moment ago and is no longer one.
pid_t GonePid() {
    const pid_t child = fork();
    if (child == 0) {
        // Leaves at once, without running the exit handlers or flushing the buffers copied from
        // the test process.
        _exit(0);
    }
    int status = 0;
    // Until it is waited for, an ended child remains as a zombie and its pid still counts as
    // existing. Only after this call is the pid free.
    waitpid(child, &status, 0);
    return child;
}

// The folder of a run killed before it could clean up goes with the next run,
// the path list in it too; a folder of a process that still runs (here the
// parent of this test), a name that is not a process's, and a link are left.
TEST_F(PrivateFolderPosix, LeftOversOfGoneProcessesGoWithTheNextRun) {
    platform::CPrivateFolder first;
    ASSERT_FALSE(first.Create());
    // This round leaves the per-user parent in place with the right owner and mode, ready for the
    // leftovers planted below.
    first.Remove();
    const fs::path user = UserFolder();
    // Leftovers are named by pid, a dot and a number, such as "4242.3". The three folders differ
    // only in what stands before the dot: a pid that is gone, one that runs, and no pid at all.
    const fs::path gone = user / (std::to_string(GonePid()) + ".3");
    const fs::path alive = user / (std::to_string(getppid()) + ".0");
    const fs::path other = user / "notes.0";
    for (const fs::path& folder : {gone, alive, other}) {
        fs::create_directory(folder);
        m_tmp.WriteFile(folder / "fileList8642.log", "x");
    }
    const fs::path outside = m_tmp.WriteFile("outside/keep", "y");
    // Clearing the gone folder must delete this link itself and not reach through it to the file
    // outside.
    fs::create_directory_symlink(outside.parent_path(), gone / "link");

    platform::CPrivateFolder next;
    ASSERT_FALSE(next.Create());
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(alive / "fileList8642.log"));
    EXPECT_TRUE(fs::exists(other / "fileList8642.log"));
    EXPECT_EQ(ReadAll(outside), "y");
    EXPECT_TRUE(fs::is_directory(next.Path()));
}

} // namespace
