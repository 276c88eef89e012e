/*
 * Checks that a dry walk over the track list, against the simulated file system, decides the same
 * as the real walk that follows it. Each tree of the first suite is built in a temporary folder,
 * its tracks are planned once, and the list is walked twice: dry first, since the real walk moves
 * the sources away. The results are compared as text, entry by entry. The later tests sort one or
 * two files and pin the exact place and error codes, up to destinations that lie right at the path
 * length limit.
 */
#include "engine/CLogSink.h"
#include "engine/CMoveDecision.h"
#include "engine/CRealTargetFileSystem.h"
#include "engine/CSimulatedTargetFileSystem.h"
#include "engine/CTrackOrganizer.h"
#include "platform/PathText.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RecordingSink : public CLogSink {
public:
    void PostLogLine(const std::wstring& line) override { lines.push_back(line); }
    std::vector<std::wstring> lines;
};

// Every regular file and link below a folder with its content (or target).
std::map<fs::path, std::string> Snapshot(const fs::path& root) {
    std::map<fs::path, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // Links are tested first because is_regular_file follows them: a link to a file would
        // otherwise be stored as that file's content, and swapping one for the other would go
        // unnoticed.
        if (item.is_symlink()) {
            files[item.path()] = "-> " + fs::read_symlink(item.path()).string();
        } else if (item.is_regular_file()) {
            files[item.path()] = ReadAll(item.path());
        } else {
            files[item.path()] = "<folder>";
        }
    }
    return files;
}

struct Step {
    fs::path source;
    MoveOutcome outcome;
};

// What a walk of the track list decided, entry by entry.
std::vector<Step> Walk(CTrackOrganizer& organizer, CTargetFileSystem& fileSystem) {
    std::vector<Step> steps;
    organizer.MoveTracks(fileSystem, [&](const TrackEntry& entry, const MoveOutcome& outcome) {
        steps.push_back({fs::path(entry.sourcePath), outcome});
    });
    return steps;
}

// Puts one step into a line that can be compared and printed. plannedReason and fallbackReason are
// not part of it, so equal lines say nothing about the error codes.
std::string Describe(const Step& step) {
    const char* place = step.outcome.place == MovePlace::Planned    ? "planned"
                        : step.outcome.place == MovePlace::Fallback ? "fallback"
                                                                    : "failed";
    return step.source.string() + " -> " + place + (step.outcome.alreadyThere ? " (there)" : "") +
           " " + step.outcome.destination + " shown " + step.outcome.shownFolder;
}

// A tree to sort: the sources go into src/ (or where the case puts them),
// the target is target/ unless the case names another one.
struct Tree {
    const char* name;
    std::function<void(const TempDir&)> make;
    const char* target = "target";
    // A bar separates the folder levels: L"Artist|Album" sorts a song of Band from Live into
    // Band/Live.
    const wchar_t* folderRule = L"Artist";
};

void PrintTo(const Tree& tree, std::ostream* os) {
    *os << tree.name;
}

void Song(const TempDir& dir, const std::string& path, const std::string& title,
          const std::string& artist, const std::string& album = "") {
    dir.WriteFile(path, MakeTaggedMp3(title, artist, album, "audio of " + path));
}

const std::vector<Tree>& Trees() {
    static const std::vector<Tree> trees = {
        {"Collisions",
         [](const TempDir& d) {
             // The first three songs are all planned as Band/Band - Song.mp3, so only one can have
             // it. The others compete in the fallback folder under their source names, where b.mp3
             // occurs twice.
             Song(d, "src/a.mp3", "Song", "Band");
             Song(d, "src/b.mp3", "Song", "Band");
             Song(d, "src/c/b.mp3", "Song", "Band");
             Song(d, "src/d.mp3", "Other", "Band");
         }},
        {"FileWhereAFolderShouldBe",
         [](const TempDir& d) {
             d.WriteFile("target/Band", "a file, not a folder");
             Song(d, "src/a.mp3", "Song", "Band");
             Song(d, "src/b.mp3", "Song", "Solo");
         }},
        {"SecondLevelWhereAFileStands",
         [](const TempDir& d) {
             d.WriteFile("target/Band/Live", "a file");
             Song(d, "src/a.mp3", "Song", "Band", "Live");
             Song(d, "src/b.mp3", "Song", "Band", "Studio");
         },
         "target", L"Artist|Album"},
        {"MissingTargetParent", [](const TempDir& d) { Song(d, "src/a.mp3", "Song", "Band"); },
         "no/such/target"},
        {"MissingTargetWithItsParent",
         [](const TempDir& d) {
             d.MakeFolder("parent");
             Song(d, "src/a.mp3", "Song", "Band");
         },
         "parent/target"},
        {"FilesAlreadyInPlace",
         [](const TempDir& d) {
             // SetUp collects target/ as a source too. The first file stands at its planned name,
             // the second finds that name taken and is already in the fallback folder, and the
             // third only has to change its name to Solo - Tune.mp3.
             Song(d, "target/Band/Band - Song.mp3", "Song", "Band");
             Song(d, "target/其他/x.mp3", "Song", "Band");
             Song(d, "target/Solo/wrong name.mp3", "Tune", "Solo");
         },
         "target"},
        {"LinkInsideTheTarget",
         [](const TempDir& d) {
             d.MakeFolder("elsewhere");
             d.MakeFolder("target");
             fs::create_directory_symlink(d / "elsewhere", d / "target" / "Band");
             Song(d, "src/a.mp3", "Song", "Band");
         }},
        {"LinkedFallbackFolder",
         [](const TempDir& d) {
             d.MakeFolder("elsewhere");
             d.MakeFolder("target");
             // Both songs want the same planned name, so the second is sent to the fallback
             // folder, which is a link.
             fs::create_directory_symlink(d / "elsewhere", d / "target" / "其他");
             Song(d, "src/a.mp3", "Song", "Band");
             Song(d, "src/b.mp3", "Song", "Band");
         }},
        {"LinkAtThePlannedName",
         [](const TempDir& d) {
             Song(d, "src/a.mp3", "Song", "Band");
             d.MakeFolder("target/Band");
             // The link leads back to the source, so a check that follows links would take the
             // song for already placed.
             fs::create_symlink(d / "src" / "a.mp3", d / "target" / "Band" / "Band - Song.mp3");
         }},
        {"NameTooLong",
         [](const TempDir& d) { Song(d, "src/a.mp3", std::string(300, 't'), "Band"); }},
        {"HardLinkedNames",
         [](const TempDir& d) {
             Song(d, "src/a.mp3", "Song", "Band");
             // Two names for one file: after the first is moved, the file at the planned name is
             // the very file b.mp3 still names.
             fs::create_hard_link(d / "src" / "a.mp3", d / "src" / "b.mp3");
         }},
        {"TwoLevelsMadeAndReused",
         [](const TempDir& d) {
             // The first song needs both Band and Band/Live made, the second needs neither, and
             // the third has no album for the second level. In the dry walk the made folders exist
             // only in the simulation.
             Song(d, "src/a.mp3", "One", "Band", "Live");
             Song(d, "src/b.mp3", "Two", "Band", "Live");
             Song(d, "src/c.mp3", "Three", "Band", "");
         },
         "target", L"Artist|Album"},
    };
    return trees;
}

class DryRunMatchesRealRun : public ::testing::TestWithParam<Tree> {
protected:
    void SetUp() override {
        // OpenPathList works in the temporary folder named by this variable, so it must be set
        // first.
        m_tmpDirEnv.SetPath(m_dir.Path());
        GetParam().make(m_dir);
        ASSERT_TRUE(m_organizer.OpenPathList(&m_sink));
        m_organizer.SetTargetFolder(m_dir / GetParam().target);
        m_organizer.SetFolderRule(GetParam().folderRule);
        m_organizer.SetRenameRule(L"%Artist - %Title");
        m_organizer.SetTagOrder(true);
        for (const char* folder : {"src", "target"}) {
            // Folders that are missing or are links are passed over. A target that exists is
            // collected as well, which brings files already in place into the list.
            if (fs::is_directory(m_dir / folder) && !fs::is_symlink(m_dir / folder)) {
                m_organizer.AddFolder(m_dir / folder);
            }
        }
        // A path reached twice is planned twice; the second must fail.
        m_organizer.AddFile(m_dir / "src" / "a.mp3");
        m_organizer.BuildTrackList();
    }

    // Members are destroyed in reverse order: the organizer goes before the sink whose address it
    // was given, and the temporary folder goes last.
    TempDir m_dir;
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
    RecordingSink m_sink;
    CTrackOrganizer m_organizer;
};

TEST_P(DryRunMatchesRealRun, OnEveryEntryAndOnDisk) {
    const auto before = Snapshot(m_dir.Path());
    CSimulatedTargetFileSystem simulated;
    const std::vector<Step> predicted = Walk(m_organizer, simulated);
    // Fatal, because the real walk would otherwise start from another disk than the one the
    // prediction was made for.
    ASSERT_EQ(Snapshot(m_dir.Path()), before) << "the dry run touched the disk";

    CRealTargetFileSystem real;
    const std::vector<Step> done = Walk(m_organizer, real);

    ASSERT_EQ(predicted.size(), done.size());
    ASSERT_FALSE(done.empty());
    for (std::size_t i = 0; i < done.size(); ++i) {
        EXPECT_EQ(Describe(predicted[i]), Describe(done[i]));
        const Step& step = done[i];
        if (step.outcome.Succeeded()) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(step.outcome.destination)))
                << Describe(step);
            EXPECT_EQ(fs::exists(fs::symlink_status(step.source)), step.outcome.alreadyThere)
                << "a success means the source name is gone: " << Describe(step);
        }
    }
    // Nothing was made or moved outside the target and the sources.
    if (fs::exists(m_dir / "elsewhere")) {
        EXPECT_TRUE(fs::is_empty(m_dir / "elsewhere"));
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, DryRunMatchesRealRun, ::testing::ValuesIn(Trees()),
                         [](const auto& info) { return std::string(info.param.name); });

// The outcomes themselves for the trees where a fault once hid: each says
// where the file really is.
class MoveDecisionTest : public ::testing::Test {
protected:
    void SetUp() override { m_tmpDirEnv.SetPath(m_dir.Path()); }

    // Plans and moves the files for real. OpenPathList is checked with EXPECT_TRUE because the
    // ASSERT macros return without a value and cannot be used in a function that returns one.
    std::vector<Step> Sort(const std::vector<fs::path>& files) {
        EXPECT_TRUE(m_organizer.OpenPathList(&m_sink));
        m_organizer.SetTargetFolder(m_target);
        m_organizer.SetFolderRule(L"Artist");
        m_organizer.SetRenameRule(L"%Artist - %Title");
        m_organizer.SetTagOrder(true);
        for (const fs::path& file : files) {
            m_organizer.AddFile(file);
        }
        m_organizer.BuildTrackList();
        CRealTargetFileSystem real;
        return Walk(m_organizer, real);
    }

    TempDir m_dir;
    // Both paths are only computed here, not created. m_other does not follow a later change of
    // m_target, so a test that sets one must set the other.
    fs::path m_target = m_dir / "target";
    fs::path m_other = m_target / "其他";
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
    RecordingSink m_sink;
    CTrackOrganizer m_organizer;
};

TEST_F(MoveDecisionTest, LinkPlantedInsideTheTargetIsNeverFollowed) {
    const fs::path elsewhere = m_dir.MakeFolder("elsewhere");
    fs::create_directories(m_target);
    fs::create_directory_symlink(elsewhere, m_target / "Band");
    const fs::path a = m_dir.WriteFile("src/a.mp3", MakeTaggedMp3("Song", "Band", ""));

    const std::vector<Step> steps = Sort({a});

    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].outcome.place, MovePlace::Fallback);
    // This is ELOOP, which a link that must not be followed also gives; there is no loop of links
    // in this tree.
    EXPECT_EQ(steps[0].outcome.plannedReason, std::errc::too_many_symbolic_link_levels);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_regular_file(m_other / "a.mp3"));
}

TEST_F(MoveDecisionTest, LinkedFallbackFolderTakesNothing) {
    const fs::path elsewhere = m_dir.MakeFolder("elsewhere");
    fs::create_directories(m_target);
    fs::create_directory_symlink(elsewhere, m_other);
    m_dir.WriteFile("target/Band/Band - Song.mp3", "taken");
    const fs::path a = m_dir.WriteFile("src/a.mp3", MakeTaggedMp3("Song", "Band", ""));

    const std::vector<Step> steps = Sort({a});

    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].outcome.place, MovePlace::None);
    EXPECT_EQ(steps[0].outcome.plannedReason, std::errc::file_exists);
    EXPECT_EQ(steps[0].outcome.fallbackReason, std::errc::too_many_symbolic_link_levels);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::exists(a));
    EXPECT_EQ(FormatMoveLine(a, steps[0].outcome),
              L"移动文件 \"" + platform::PathToWide(a) + L"\" 失败");
}

TEST_F(MoveDecisionTest, LinkAtThePlannedNamePointingToTheSourceIsNoSuccess) {
    const fs::path a = m_dir.WriteFile("src/a.mp3", MakeTaggedMp3("Song", "Band", ""));
    fs::create_directories(m_target / "Band");
    fs::create_symlink(a, m_target / "Band" / "Band - Song.mp3");

    const std::vector<Step> steps = Sort({a});

    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].outcome.place, MovePlace::Fallback);
    EXPECT_FALSE(steps[0].outcome.alreadyThere);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_other / "a.mp3")));
    // The link now dangles, as its source was moved. is_symlink looks at the link itself and still
    // finds it, where exists would report nothing.
    EXPECT_TRUE(fs::is_symlink(m_target / "Band" / "Band - Song.mp3"));
}

TEST_F(MoveDecisionTest, SecondHardLinkedNameIsMovedToo) {
    const fs::path a = m_dir.WriteFile("src/a.mp3", MakeTaggedMp3("Song", "Band", ""));
    const fs::path b = m_dir / "src" / "b.mp3";
    // POSIX rename does nothing and reports success when both names belong to the same file.
    // Taking that for a move, or the shared file for one already there, would leave b.mp3 behind.
    fs::create_hard_link(a, b);

    const std::vector<Step> steps = Sort({a, b});

    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].outcome.place, MovePlace::Planned);
    EXPECT_EQ(steps[1].outcome.place, MovePlace::Fallback);
    EXPECT_FALSE(steps[1].outcome.alreadyThere);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b)) << "a success line means the source name is gone";
    EXPECT_TRUE(fs::exists(m_other / "b.mp3"));
}

TEST_F(MoveDecisionTest, FileAtItsOwnPlaceThroughALinkedTargetIsFoundThere) {
    const fs::path real = m_dir.MakeFolder("library");
    fs::create_directory_symlink(real, m_target);
    const fs::path placed =
        m_dir.WriteFile("library/Band/Band - Song.mp3", MakeTaggedMp3("Song", "Band", ""));

    const std::vector<Step> steps = Sort({placed});

    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].outcome.place, MovePlace::Planned);
    // The source is named through library/ and the destination through target/, so comparing path
    // text would miss that they are one file.
    EXPECT_TRUE(steps[0].outcome.alreadyThere);
    EXPECT_TRUE(fs::exists(placed));
}

// --- Destinations past the path length limit --------------------------------

// Whether something is at the path; a path too long to look at holds nothing
// any program could reach.
bool ExistsAt(const fs::path& path) {
    std::error_code ec;
    // With an error code the status call does not throw on a path that is too long; it returns a
    // status that exists counts as absent. A dangling link counts as present.
    return fs::exists(fs::symlink_status(path, ec));
}

// A folder of exactly the given path length, levels of at most 200 bytes,
// made by path: every one of its paths is still short enough for that.
fs::path MakeFolderOfLength(const fs::path& base, std::size_t length) {
    fs::path folder = base;
    while (folder.native().size() < length) {
        // The 1 is for the separator. With 202 bytes missing, room is 201; a level of 200 would
        // leave one byte, enough for a separator but no name. Taking 199 instead leaves two, which
        // the next round fills with a one-byte level.
        const std::size_t room = length - folder.native().size() - 1;
        // A last level of at least one byte must stay possible.
        const std::size_t level = room > 200 ? std::min<std::size_t>(200, room - 2) : room;
        folder /= std::string(level, 'd');
    }
    fs::create_directories(folder);
    return folder;
}

// The test builds backwards from these lengths: fallback fixes the length of the target folder,
// and planned then fixes the length of the title. planned has to exceed the target length by more
// than 17 bytes, or the unsigned subtraction wraps or leaves no title.
struct DeepCase {
    const char* name;
    // How long the planned destination and the fallback destination are,
    // the ending NUL not counted.
    std::size_t planned;
    std::size_t fallback;
    MovePlace place;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const DeepCase& c, std::ostream* os) {
    *os << c.name;
}

class DeepTargetTest : public MoveDecisionTest, public ::testing::WithParamInterface<DeepCase> {};

// A file placed at a path no program can open by name would be as good as
// lost: such a place counts as a failed move, whether the run is real or dry.
TEST_P(DeepTargetTest, PlaceBeyondThePathLimitIsAFailedMove) {
    const DeepCase& c = GetParam();
    const std::string name = "song.mp3";
    // The limit counts bytes, not characters: these two characters take 6 bytes in UTF-8.
    const std::size_t otherBytes = fs::path("其他").native().size();
    // fallback = target + "/" + "其他" + "/" + name
    const std::size_t targetLength = c.fallback - 1 - otherBytes - 1 - name.size();
    // For a fallback of 4000 bytes the target length is 4000 - 1 - 6 - 1 - 8 = 3984.
    m_target = MakeFolderOfLength(m_dir.Path(), targetLength);
    m_other = m_target / "其他";
    // planned = target + "/" + artist + "/" + artist + " - " + title + ".mp3"
    const std::string artist = "Band";
    // With planned at 4095 and the target at 3984, the fixed parts take 17 bytes (two separators,
    // Band twice, " - " and ".mp3"), so the title gets 94 letters.
    const std::size_t titleLength =
        c.planned - targetLength - 1 - artist.size() - 1 - artist.size() - 3 - 4;
    const std::string title(titleLength, 't');
    const fs::path source = m_dir.WriteFile("src/" + name, MakeTaggedMp3(title, artist, ""));
    const fs::path planned = m_target / artist / (artist + " - " + title + ".mp3");
    ASSERT_EQ(planned.native().size(), c.planned);
    ASSERT_EQ((m_other / name).native().size(), c.fallback);

    EXPECT_TRUE(m_organizer.OpenPathList(&m_sink));
    m_organizer.SetTargetFolder(m_target);
    m_organizer.SetFolderRule(L"Artist");
    m_organizer.SetRenameRule(L"%Artist - %Title");
    m_organizer.SetTagOrder(true);
    m_organizer.AddFile(source);
    m_organizer.BuildTrackList();
    CSimulatedTargetFileSystem simulated;
    const std::vector<Step> predicted = Walk(m_organizer, simulated);
    CRealTargetFileSystem real;
    const std::vector<Step> done = Walk(m_organizer, real);

    ASSERT_EQ(done.size(), 1u);
    ASSERT_EQ(predicted.size(), 1u);
    EXPECT_EQ(Describe(predicted[0]), Describe(done[0]));
    EXPECT_EQ(done[0].outcome.place, c.place) << Describe(done[0]);
    // Exactly one of the next three expectations wants a file present: it was moved to one of the
    // two places or stayed at the source.
    EXPECT_EQ(ExistsAt(planned), c.place == MovePlace::Planned);
    EXPECT_EQ(ExistsAt(m_other / name), c.place == MovePlace::Fallback);
    EXPECT_EQ(ExistsAt(source), c.place == MovePlace::None);
    if (c.place != MovePlace::Planned) {
        // ENAMETOOLONG also covers a whole path over the limit. The single names stay far below
        // 255 bytes: the longest here is 115.
        EXPECT_EQ(done[0].outcome.plannedReason, std::errc::filename_too_long);
        // The artist folder itself would still fit, so a refusal that came only after making it
        // would leave it behind empty.
        EXPECT_FALSE(ExistsAt(m_target / artist)) << "a folder was made for nothing";
    }
    if (c.place == MovePlace::None) {
        EXPECT_EQ(done[0].outcome.fallbackReason, std::errc::filename_too_long);
    }
}

// PATH_MAX is 4096 bytes with the ending NUL: a path of 4095 bytes is the
// longest that can be opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeepTargetTest,
    ::testing::Values(DeepCase{"LongestPlannedPlace", 4095, 4000, MovePlace::Planned},
                      DeepCase{"PlannedPlaceOneByteTooLong", 4096, 4000, MovePlace::Fallback},
                      DeepCase{"LongestFallback", 4200, 4095, MovePlace::Fallback},
                      DeepCase{"NeitherPlaceFits", 4200, 4096, MovePlace::None}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
