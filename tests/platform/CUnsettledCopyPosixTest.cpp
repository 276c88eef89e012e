/*
 * Tests moves between volumes that are split in two: MoveInto makes a copy and leaves it waiting,
 * and CUnsettledCopy::SettleAll later gives a whole batch its names and removes the sources. The
 * fixture keeps sources on a second volume and targets on the first, and skips when there is no
 * second volume. The tests follow a batch through success, being dropped, and interference while
 * it waits, and use sync hooks to see the order of the steps. The last test covers the rename that
 * refuses a taken name and needs only one folder.
 */
#include "platform/CFolder.h"
#include "platform/CUnsettledCopy.h"
#include "platform/ContentFingerprint.h"
#include "platform/FileContent.h"
#include "platform/RenameNoReplacePosix.h"
#include "platform/UniqueFdPosix.h"
#include "tests/support/SecondVolume.h"
#include "tests/support/SyncHookPosix.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::CFolder;
using platform::CUnsettledCopy;

// Describes a link itself and not its target. A failure is recorded against the test and a zeroed
// struct is returned, so the caller carries on.
struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Finds the copies that have no final name yet, by their prefix. It looks at one level only, so a
// subfolder has to be asked about separately.
std::vector<std::string> PrivateNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".tunebrisk-")) {
            names.push_back(name);
        }
    }
    return names;
}

// Copies from another volume to the disk, left waiting and then settled or
// dropped.
class UnsettledCopy : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        const std::optional<fs::path> volume = SecondVolume(whyNot);
        if (!volume) {
            // A skip in SetUp also keeps the test body from running, so no test meets the null
            // disk and far.
            GTEST_SKIP() << whyNot;
        }
        disk = std::make_unique<TempDir>();
        far = std::make_unique<TempDir>(*volume);
        bool created = false;
        ASSERT_FALSE(folder.Open(disk->Path(), false, created));
    }

    // A copy of the file into the disk folder under name, left waiting.
    std::unique_ptr<CUnsettledCopy> Wait(const fs::path& from, const std::string& name) {
        std::unique_ptr<CUnsettledCopy> copy;
        // Passing the address of copy is what asks for a copy left waiting instead of a finished
        // move. If nothing is left waiting, the pointer stays null and the check below reports it.
        EXPECT_FALSE(folder.MoveInto(from.native(), name, nullptr, nullptr, nullptr, &copy));
        EXPECT_TRUE(copy) << name;
        return copy;
    }

    // Looks on both volumes, since a private name left beside the source would be as wrong as one
    // beside the target.
    void ExpectNoPrivateCopies() {
        EXPECT_EQ(PrivateNames(disk->Path()), std::vector<std::string>{});
        EXPECT_EQ(PrivateNames(far->Path()), std::vector<std::string>{});
    }

    // Pointers, because the second volume's path is known only once SetUp has found it.
    std::unique_ptr<TempDir> disk;
    std::unique_ptr<TempDir> far;
    CFolder folder;
};

TEST_F(UnsettledCopy, WaitsWithTheSourceWholeAndTheNameFreeThenMoves) {
    const fs::path from = far->WriteFile("a.mp3", "music of a");
    std::unique_ptr<CUnsettledCopy> copy = Wait(from, "b.mp3");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Size(), 10u);
    EXPECT_EQ(ReadAll(from), "music of a");
    // Until it is settled, the copy stands under a private name, so nobody can mistake it for the
    // finished song.
    EXPECT_FALSE(fs::exists(*disk / "b.mp3"));

    std::vector<CUnsettledCopy::Waiting> waiting;
    // The number goes with the target folder: tests give 0 to copies into the disk folder and 1 to
    // the one into its subfolder.
    waiting.push_back({std::move(copy), 0});
    const std::vector<CUnsettledCopy::Result> results =
        CUnsettledCopy::SettleAll(std::move(waiting));

    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].error) << results[0].error.message();
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadAll(*disk / "b.mp3"), "music of a");
    ASSERT_TRUE(results[0].placed);
    EXPECT_EQ(results[0].placed->size, 10u);
    // Both values are compared with ones taken afresh from the file in place, so the result must
    // describe what really stands there.
    EXPECT_EQ(results[0].placed, platform::StampOf(*disk / "b.mp3"));
    EXPECT_EQ(results[0].fingerprint, ContentFingerprint(*disk / "b.mp3"));
    ExpectNoPrivateCopies();
}

// A batch is put on disk in steps: every copy's bytes, then every name, then
// the folders; only then does any source go. A crash at any moment leaves
// no name standing for a short copy and no song without a copy on disk.
TEST_F(UnsettledCopy, NamesComeAfterTheBytesAndSourcesAfterTheNames) {
    const std::vector<std::string> names{"1.mp3", "2.mp3", "3.mp3"};
    std::vector<fs::path> sources;
    std::vector<CUnsettledCopy::Waiting> waiting;
    for (const std::string& name : names) {
        sources.push_back(far->WriteFile(name, "song " + name));
        waiting.push_back({Wait(sources.back(), name), 0});
    }
    // Starts at -1 so that a hook that never ran fails the checks below; with 0, the first of them
    // would pass unnoticed.
    int namedAtFirstFileSync = -1;
    int namedAtFolderSync = -1;
    int sourcesAtFolderSync = -1;
    const auto count = [&](auto&& exists) {
        int found = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            found += exists(i) ? 1 : 0;
        }
        return found;
    };
    // Set only now, after the copies were made, so the hooks watch the syncs of SettleAll. They
    // capture locals by reference and must run before this test returns.
    OnNextFileSync([&] {
        namedAtFirstFileSync = count([&](std::size_t i) { return fs::exists(*disk / names[i]); });
    });
    OnNextFolderSync([&] {
        namedAtFolderSync = count([&](std::size_t i) { return fs::exists(*disk / names[i]); });
        sourcesAtFolderSync = count([&](std::size_t i) { return fs::exists(sources[i]); });
    });

    for (const CUnsettledCopy::Result& result : CUnsettledCopy::SettleAll(std::move(waiting))) {
        EXPECT_FALSE(result.error) << result.error.message();
    }

    // At the first file sync no song has its name yet. By the first folder sync all 3 names stand
    // and all 3 sources are still there, so each song exists at least once throughout.
    EXPECT_EQ(namedAtFirstFileSync, 0);
    EXPECT_EQ(namedAtFolderSync, 3);
    EXPECT_EQ(sourcesAtFolderSync, 3);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(fs::exists(sources[i]));
        EXPECT_EQ(ReadAll(*disk / names[i]), "song " + names[i]);
    }
}

TEST_F(UnsettledCopy, DroppedUnsettledLeavesTheSourceAndNoCopy) {
    const fs::path from = far->WriteFile("a.mp3", "music");
    // Destroying the waiting copy without settling it is the cancel path.
    Wait(from, "b.mp3").reset();
    EXPECT_EQ(ReadAll(from), "music");
    EXPECT_FALSE(fs::exists(*disk / "b.mp3"));
    ExpectNoPrivateCopies();
}

// What happens to one copy of a batch while it waits fails that copy alone;
// the others of the batch still move, and the results keep the batch's order.
TEST_F(UnsettledCopy, AFailureWhileWaitingFailsThatCopyAlone) {
    const fs::path a = far->WriteFile("a.mp3", "a");
    const fs::path b = far->WriteFile("b.mp3", "b");
    const fs::path c = far->WriteFile("c.mp3", "c");
    ASSERT_TRUE(fs::create_directory(*disk / "sub"));
    // A second target folder in the same batch, so the one copy that succeeds also shows that
    // folders are handled apart.
    CFolder sub;
    bool created = false;
    ASSERT_FALSE(sub.Open(*disk / "sub", false, created));

    std::vector<CUnsettledCopy::Waiting> waiting;
    waiting.push_back({Wait(a, "a.mp3"), 0});
    std::unique_ptr<CUnsettledCopy> intoSub;
    ASSERT_FALSE(sub.MoveInto(b.native(), "b.mp3", nullptr, nullptr, nullptr, &intoSub));
    waiting.push_back({std::move(intoSub), 1});
    waiting.push_back({Wait(c, "c.mp3"), 0});
    // Another program takes a's name and rewrites c while they wait.
    disk->WriteFile("a.mp3", "someone else's");
    {
        // Appending changes the source after its bytes were copied. Moving it now would lose "
        // changed", so the copy has to be given up and the source kept.
        std::ofstream rewrite(c, std::ios::binary | std::ios::app);
        rewrite << " changed";
    }

    const std::vector<CUnsettledCopy::Result> results =
        CUnsettledCopy::SettleAll(std::move(waiting));

    ASSERT_EQ(results.size(), 3u);
    // The places match the order of the batch: a finds its name taken, b moves, and c is refused
    // because its source changed.
    EXPECT_EQ(results[0].error, std::errc::file_exists);
    EXPECT_FALSE(results[1].error) << results[1].error.message();
    EXPECT_EQ(results[2].error, std::errc::device_or_resource_busy);
    EXPECT_EQ(ReadAll(a), "a");
    EXPECT_EQ(ReadAll(*disk / "a.mp3"), "someone else's");
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(ReadAll(*disk / "sub" / "b.mp3"), "b");
    EXPECT_EQ(ReadAll(c), "c changed");
    EXPECT_FALSE(fs::exists(*disk / "c.mp3"));
    ExpectNoPrivateCopies();
    // The check above does not look into subfolders.
    EXPECT_EQ(PrivateNames(*disk / "sub"), std::vector<std::string>{});
}

TEST_F(UnsettledCopy, ATakenNameIsToldBeforeAnythingIsCopied) {
    const fs::path from = far->WriteFile("a.mp3", "music");
    disk->WriteFile("b.mp3", "there first");
    std::unique_ptr<CUnsettledCopy> copy;
    EXPECT_EQ(folder.MoveInto(from.native(), "b.mp3", nullptr, nullptr, nullptr, &copy),
              std::errc::file_exists);
    // No waiting copy is handed out with the error, so the caller has nothing to settle or drop.
    EXPECT_FALSE(copy);
    EXPECT_EQ(ReadAll(*disk / "b.mp3"), "there first");
    ExpectNoPrivateCopies();
}

TEST(RenameWithinFolderNoReplace, RenamesToAFreeNameAndRefusesATakenOne) {
    TempDir dir;
    const fs::path from = dir.WriteFile("from", "moving");
    dir.WriteFile("taken", "stays");
    // The rename takes names relative to this open folder, so the handle must stay open for both
    // calls.
    const platform::UniqueFd folder(open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());
    // Taken once for both calls: the refused rename leaves the same file under "from", so the
    // description still fits at the second.
    const struct stat info = StatOf(from);

    EXPECT_EQ(platform::RenameWithinFolderNoReplaceAt(folder.Get(), "from", "taken", info),
              std::errc::file_exists);
    EXPECT_EQ(ReadAll(dir / "taken"), "stays");
    EXPECT_FALSE(platform::RenameWithinFolderNoReplaceAt(folder.Get(), "from", "free", info));
    EXPECT_EQ(ReadAll(dir / "free"), "moving");
    EXPECT_FALSE(fs::exists(from));
}

} // namespace
