#pragma once

#include "engine/CLogSink.h"
#include "journal/CUndoRun.h"
#include "journal/JournalContents.h"
#include "journal/JournalFolder.h"
#include "tests/engine/SortRunFixture.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Whole runs taken back: the state of the trees before a run, the run, and
// its undo.
namespace undo {

namespace fs = std::filesystem;

// Every entry below each root, by its full path: a file by its bytes, a
// folder as such; a root that is missing says so.
using Tree = std::map<fs::path, std::string>;

inline Tree Snapshot(const std::vector<fs::path>& roots) {
    Tree tree;
    for (const fs::path& root : roots) {
        if (!fs::exists(root)) {
            tree[root] = "<missing>";
            continue;
        }
        tree[root] = "<folder>";
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            tree[item.path()] = item.is_regular_file() ? ReadAll(item.path()) : "<folder>";
        }
    }
    return tree;
}

class LogLines : public CLogSink {
public:
    void PostLogLine(const std::wstring& line) override { lines.push_back(line); }
    bool Has(const std::wstring& part) const {
        for (const std::wstring& line : lines) {
            if (line.find(part) != std::wstring::npos) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::wstring> lines;
};

class UndoTest : public sortrun::SortRunTest {
protected:
    // The journals of the runs so far, the newest first.
    std::vector<fs::path> Journals() const { return ListJournals(m_state.JournalFolder()); }

    JournalContents LastRun() const {
        const auto journals = Journals();
        std::error_code ec;
        EXPECT_FALSE(journals.empty());
        auto run = journals.empty() ? std::nullopt : ReadJournal(journals.front(), ec);
        EXPECT_TRUE(run) << ec.message();
        return run.value_or(JournalContents{});
    }

    UndoOutcome Undo(bool dryRun = false) {
        m_undoLog.lines.clear();
        m_undoProgress.clear();
        CUndoRun undo(LastRun(), m_undoLog);
        undo.SetProgress([this](std::int32_t done, std::int32_t total) {
            m_undoProgress.emplace_back(done, total);
        });
        const UndoOutcome outcome = undo.Run(dryRun);
        m_filesBack = undo.FilesBack();
        m_filesStayed = undo.FilesStayed();
        return outcome;
    }

    // Files of several albums and artists, two of them wanting one name (the
    // second goes to the fallback folder), one without a tag and one that is
    // no music, in folders two levels deep.
    fs::path MakeMixedTree(const fs::path& base) {
        const fs::path in = base / "in";
        m_dir.WriteFile(in / "a.mp3", MakeTaggedMp3("One", "Band", "First"));
        m_dir.WriteFile(in / "cd1" / "b.mp3", MakeTaggedMp3("Two", "Band", "First"));
        m_dir.WriteFile(in / "cd1" / "deep" / "c.mp3", MakeTaggedMp3("Three", "Solo", "Alone"));
        m_dir.WriteFile(in / "cd2" / "same.mp3", MakeTaggedMp3("One", "Band", "First", "dup"));
        m_dir.WriteFile(in / "cd2" / "d.mp3", MakeTaggedMp3("Four", "Solo", ""));
        m_dir.WriteFile(in / "cd3" / "e.mp3", MakeUntaggedMp3());
        m_dir.WriteFile(in / "cd3" / "notes.txt", "not music");
        return in;
    }

    void RunWith(const std::wstring& folderRule, bool removeSources) {
        m_page.answer = removeSources;
        ASSERT_TRUE(m_organizer.OpenPathList(&m_page));
        m_organizer.SetFolderRule(folderRule);
        m_organizer.SetRenameRule(L"%Artist - %Title");
        m_organizer.SetTargetFolder(m_target);
        m_organizer.SetTagOrder(true);
        m_outcome = SortThreadProc(m_organizer, m_page);
        m_organizer.Reset();
    }

    LogLines m_undoLog;
    int m_filesBack = 0;
    int m_filesStayed = 0;
    // What the last undo said of its progress: done of total, in order.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_undoProgress;
};

} // namespace undo
