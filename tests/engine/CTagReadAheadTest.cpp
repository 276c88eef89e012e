#include "engine/CTagReadAhead.h"

#include "journal/JournalContents.h"
#include "tests/engine/SortRunFixture.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using sortrun::FakeRunPage;

// A path as UTF-8 text, on every system and for every name.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// An ID3v1-only file: 128 bytes at the end, "TAG" and fixed fields.
std::string MakeId3v1Mp3(const std::string& title, const std::string& artist) {
    std::string tag = "TAG";
    const auto field = [&tag](const std::string& text, std::size_t size) {
        tag += text.substr(0, size) + std::string(size - std::min(size, text.size()), '\0');
    };
    field(title, 30);
    field(artist, 30);
    field("Album", 30);
    field("2001", 4);
    field("", 30);
    tag += '\xFF';
    return std::string("\xFF\xFB v1 audio") + std::string(300, 'a') + tag;
}

// The run page, with a look at every line as it arrives: what a case does
// between the phases of a run happens there.
class HookedPage : public FakeRunPage {
public:
    void AddLogLine(const std::wstring& line) override {
        FakeRunPage::AddLogLine(line);
        if (onLine) {
            onLine(line);
        }
    }
    void PostLogLine(const std::wstring& line) override {
        FakeRunPage::PostLogLine(line);
        if (onLine) {
            onLine(line);
        }
    }
    std::function<void(const std::wstring&)> onLine;
};

// One tree to sort, and what happens to it during the run.
struct TreeCase {
    const char* name;
    // Writes the source tree below `in`.
    std::function<void(const TempDir& dir)> make;
    // Called with each log line of the run, with the run's organizer.
    std::function<void(const std::wstring& line, CTrackOrganizer& organizer, const TempDir& dir)>
        onLine;
    // A text the run's log must hold, to show the case does what it says.
    const wchar_t* expectInLog;
};

void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr const wchar_t* kPlanning = L"正在制作音乐信息链表。。。";
constexpr const wchar_t* kPlanned = L"制作完毕";

// Enough files that reading ahead wraps its ring many times over, with
// artists and titles that repeat, so that names collide.
void MakeManySongs(const TempDir& dir, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string folder = "in/d" + std::to_string(i % 7) + "/";
        dir.WriteFile(folder + "s" + std::to_string(i) + ".mp3",
                      MakeTaggedMp3("T" + std::to_string(i % 23), "A" + std::to_string(i % 5),
                                    i % 3 == 0 ? "" : "Live", "audio " + std::to_string(i)));
    }
}

const std::vector<TreeCase>& TreeCases() {
    static const std::vector<TreeCase> cases = {
        {"CollisionsAndFallback",
         [](const TempDir& dir) {
             MakeManySongs(dir, 150);
             // A file where the folder of artist A1 would go sends its songs
             // to the fallback folder.
             dir.WriteFile("target/A1", "a file, not a folder");
             dir.WriteFile("target/A2/A2 - T2.mp3", "already there");
         },
         nullptr, L"其他"},
        {"UntaggedAndMixedTags",
         [](const TempDir& dir) {
             MakeManySongs(dir, 40);
             for (int i = 0; i < 30; ++i) {
                 const std::string n = std::to_string(i);
                 dir.WriteFile("in/mixed/u" + n + ".mp3", MakeUntaggedMp3());
                 dir.WriteFile("in/mixed/v" + n + ".mp3", MakeId3v1Mp3("Old" + n, "Tape"));
                 dir.WriteFile("in/mixed/e" + n + ".mp3", MakeTaggedMp3("", "", ""));
                 dir.WriteFile("in/mixed/n" + n + ".txt", "not music");
             }
         },
         nullptr, L"Tape"},
        {"UnreadableFiles",
         [](const TempDir& dir) {
             MakeManySongs(dir, 60);
             for (int i = 0; i < 20; ++i) {
                 const std::string n = std::to_string(i);
                 dir.WriteFile("in/bad/gone" + n + ".mp3", MakeTaggedMp3("G" + n, "Gone", ""));
                 // A tag header that promises more than the file holds.
                 dir.WriteFile("in/bad/broken" + n + ".mp3",
                               std::string("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10));
             }
         },
         // Collected, then gone before their tags are read.
         [](const std::wstring& line, CTrackOrganizer&, const TempDir& dir) {
             if (line == kPlanning) {
                 for (int i = 0; i < 20; ++i) {
                     fs::remove(dir / ("in/bad/gone" + std::to_string(i) + ".mp3"));
                 }
             }
         },
         L"音乐文件数:"},
        {"FilesVanishOrChangeAfterTheirRead", [](const TempDir& dir) { MakeManySongs(dir, 120); },
         [](const std::wstring& line, CTrackOrganizer&, const TempDir& dir) {
             if (line != kPlanned) {
                 return;
             }
             for (int i = 0; i < 120; i += 9) {
                 const fs::path file =
                     dir / ("in/d" + std::to_string(i % 7) + "/s" + std::to_string(i) + ".mp3");
                 if (i % 2 == 0) {
                     fs::remove(file);
                 } else {
                     std::ofstream(file, std::ios::binary | std::ios::trunc)
                         << MakeTaggedMp3("Changed", "Other", "", "new audio");
                 }
             }
         },
         L"失败"},
        // Folders within folders, listed ahead of the collection, with
        // folders it does not enter: hidden ones and a link back to the top.
        {"DeepFoldersHiddenFoldersAndLinks",
         [](const TempDir& dir) {
             for (int i = 0; i < 120; ++i) {
                 const std::string n = std::to_string(i);
                 dir.WriteFile("in/g" + std::to_string(i % 3) + "/a" + std::to_string(i % 4) +
                                   "/b" + std::to_string(i % 5) + "/s" + n + ".mp3",
                               MakeTaggedMp3("T" + n, "A" + std::to_string(i % 6), "B"));
             }
             dir.WriteFile("in/.hidden/h.mp3", MakeTaggedMp3("Hidden", "H", ""));
             dir.WriteFile("in/g0/a1/.cache/c.mp3", MakeTaggedMp3("Cached", "C", ""));
             // Where links cannot be made the rest of the tree still shows.
             std::error_code ec;
             fs::create_directory_symlink(dir / "in", dir / "in/g1/loop", ec);
         },
         nullptr, L"s119.mp3"},
        {"StopWhileMoving", [](const TempDir& dir) { MakeManySongs(dir, 100); },
         [](const std::wstring& line, CTrackOrganizer& organizer, const TempDir&) {
             static int moves = 0;
             if (line == kPlanned) {
                 moves = 0;
             } else if (line.starts_with(L"移动文件") && ++moves == 37) {
                 organizer.RequestStop();
             }
         },
         L"整理已中止"},
    };
    return cases;
}

// What a run leaves: its log, the tree below the work folder, its journal.
struct RunResult {
    std::optional<SortOutcome> outcome;
    std::vector<std::wstring> log;
    std::map<std::string, std::string> tree;
    std::vector<std::string> journal;
    std::vector<std::wstring> plans;
};

class ReadAheadRunTest : public ::testing::Test {
protected:
    void SetUp() override { m_tmpDirEnv.SetPath(m_tmp.Path()); }

    // Makes the tree afresh in the same place and sorts it.
    RunResult Run(const TreeCase& c, const ReadAheadSettings& settings) {
        fs::remove_all(m_dir / "in");
        fs::remove_all(m_dir / "target");
        fs::remove_all(m_state.JournalFolder());
        c.make(m_dir);
        CTrackOrganizer organizer;
        HookedPage page;
        page.sources = {{m_dir / "in", true}};
        if (c.onLine) {
            page.onLine = [&](const std::wstring& line) { c.onLine(line, organizer, m_dir); };
        }
        std::thread stopper;
        if (stopDelay) {
            page.onLine = [&](const std::wstring& line) {
                if (line == kPlanning) {
                    stopper = std::thread([&organizer, delay = *stopDelay] {
                        std::this_thread::sleep_for(delay);
                        organizer.RequestStop();
                    });
                }
            };
        }
        RunResult result;
        EXPECT_TRUE(organizer.OpenPathList(&page));
        organizer.SetFolderRule(L"Artist|Album");
        organizer.SetRenameRule(L"%Artist - %Title");
        organizer.SetTargetFolder(m_dir / "target");
        organizer.SetTagOrder(true);
        organizer.SetReadAhead(settings);
        result.outcome = SortThreadProc(organizer, page);
        if (stopper.joinable()) {
            stopper.join();
        }
        result.log = page.log;
        for (const auto& item : fs::recursive_directory_iterator(m_dir.Path())) {
            result.tree[Utf8(fs::relative(item.path(), m_dir.Path()))] =
                item.is_regular_file() ? ReadAll(item.path()) : "<folder>";
        }
        result.journal = JournalRecords();
        for (const TrackEntry* e = organizer.GetTrackList().GetFirstTrack(); e != nullptr;
             e = organizer.GetTrackList().GetNextTrack()) {
            result.plans.push_back(platform::PathToWide(e->sourcePath) + L" -> " +
                                   platform::PathToWide(e->destinationFolder) + L" / " +
                                   e->newFileName);
        }
        return result;
    }

    // The journal's records, less the time of the run and the stamps of the
    // moved files, which differ between two runs of the same tree.
    std::vector<std::string> JournalRecords() const {
        std::vector<std::string> records;
        std::error_code ec;
        for (const auto& item : fs::directory_iterator(m_state.JournalFolder(), ec)) {
            if (item.path().extension() != ".journal") {
                continue;
            }
            const std::optional<JournalContents> journal = ReadJournal(item.path(), ec);
            if (!journal) {
                records.push_back("unreadable journal " + Utf8(item.path().filename()));
                continue;
            }
            records.push_back("target " + Utf8(journal->target) + " ended " +
                              std::to_string(journal->ended));
            for (const JournalEntry& entry : journal->entries) {
                records.push_back(std::to_string(entry.id) + " " +
                                  std::to_string(static_cast<int>(entry.action)) + " " +
                                  std::to_string(static_cast<int>(entry.state)) + " " +
                                  Utf8(entry.path) + " " + Utf8(entry.destination) + " " +
                                  std::to_string(entry.made));
            }
        }
        return records;
    }

    TempDir m_dir;
    TempDir m_tmp;
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
    ScopedStateFolder m_state;
    // When set, another thread asks the run to stop this long after the
    // planning has begun.
    std::optional<std::chrono::microseconds> stopDelay;
};

ReadAheadSettings Settings(std::size_t depth) {
    ReadAheadSettings settings;
    settings.depth = depth;
    settings.threadsAtOnce = true;
    return settings;
}

class ReadAheadSameRunTest
    : public ReadAheadRunTest,
      public ::testing::WithParamInterface<std::tuple<TreeCase, std::size_t>> {};

// Reading ahead changes when tags are read, nothing else: the log, the tree,
// the journal and the plans are those of a run that reads one file at a time.
TEST_P(ReadAheadSameRunTest, SameLogTreeAndJournalAsOneAtATime) {
    const auto& [treeCase, depth] = GetParam();
    const RunResult one = Run(treeCase, Settings(1));
    const RunResult ahead = Run(treeCase, Settings(depth));
    const std::wstring log = [&] {
        std::wstring all;
        for (const std::wstring& line : one.log) {
            all += line + L"\n";
        }
        return all;
    }();
    ASSERT_NE(log.find(treeCase.expectInLog), std::wstring::npos) << "the case does not show";
    EXPECT_EQ(ahead.outcome, one.outcome);
    EXPECT_EQ(ahead.log, one.log);
    EXPECT_EQ(ahead.tree, one.tree);
    EXPECT_EQ(ahead.journal, one.journal);
    EXPECT_EQ(ahead.plans, one.plans);
    EXPECT_FALSE(one.journal.empty());
}

INSTANTIATE_TEST_SUITE_P(Trees, ReadAheadSameRunTest,
                         ::testing::Combine(::testing::ValuesIn(TreeCases()),
                                            ::testing::Values(std::size_t{2}, std::size_t{16},
                                                              std::size_t{256})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_depth" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A stop asked for while the tags are being read, from another thread at a
// moment of its own: the run ends promptly, moves nothing, and what it
// planned is the start of the one-at-a-time plan, in its order.
TEST_F(ReadAheadRunTest, StopWhileReadingEndsWithAPrefixOfThePlan) {
    const TreeCase tree{"Many", [](const TempDir& dir) { MakeManySongs(dir, 1500); }, nullptr, L""};
    const RunResult whole = Run(tree, Settings(1));
    ASSERT_EQ(whole.plans.size(), 1500u);
    for (const std::chrono::microseconds delay : {0us, 200us, 1000us, 5000us}) {
        SCOPED_TRACE(delay.count());
        stopDelay = delay;
        const RunResult stopped = Run(tree, Settings(16));
        EXPECT_EQ(stopped.outcome, SortOutcome::Stopped);
        ASSERT_FALSE(stopped.log.empty());
        EXPECT_EQ(stopped.log.back(), L"整理已中止");
        ASSERT_LE(stopped.plans.size(), whole.plans.size());
        EXPECT_TRUE(std::equal(stopped.plans.begin(), stopped.plans.end(), whole.plans.begin()));
        if (stopped.plans.size() < whole.plans.size()) {
            for (const auto& [path, content] : stopped.tree) {
                EXPECT_FALSE(path.starts_with("target"))
                    << "a run stopped while planning moved " << path;
            }
        }
        RecordProperty("plannedBeforeStop" + std::to_string(delay.count()),
                       static_cast<int>(stopped.plans.size()));
    }
}

struct DepthCase {
    const char* value;
    std::size_t depth;
};

void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << (c.value == nullptr ? "unset" : "\"" + std::string(c.value) + "\"");
}

class ReadAheadDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ReadAheadDepthTest, EnvironmentSetsTheDepthWithinItsRange) {
    const ScopedEnv env("TUNEBRISK_READ_AHEAD");
    if (GetParam().value == nullptr) {
        env.Unset();
    } else {
        env.Set(GetParam().value);
    }
    const ReadAheadSettings settings = ReadAheadSettings::FromEnvironment();
    EXPECT_EQ(settings.depth, GetParam().depth);
    EXPECT_FALSE(settings.threadsAtOnce);
}

INSTANTIATE_TEST_SUITE_P(Values, ReadAheadDepthTest,
                         ::testing::Values(DepthCase{nullptr, 64}, DepthCase{"1", 1},
                                           DepthCase{"16", 16}, DepthCase{"256", 256},
                                           DepthCase{"0", 64}, DepthCase{"257", 64},
                                           DepthCase{"8x", 64}, DepthCase{"-4", 64},
                                           DepthCase{"", 64}),
                         [](const auto& info) {
                             return info.param.value == nullptr
                                        ? std::string("Unset")
                                        : "Value" + std::to_string(info.index);
                         });

} // namespace
