#pragma once

#include "engine/CLogSink.h"
#include "engine/CSortRunHost.h"
#include "engine/CTrackOrganizer.h"
#include "engine/SortThreadProc.h"
#include "platform/PathText.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedStateFolder.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The run page played by a test, and a small tree to sort, for the tests of
// whole runs.
namespace sortrun {

namespace fs = std::filesystem;

// Plays the run page: hands out the sources and keeps the phase lines and the
// posted move lines in the one order in which they arrive.
class FakeRunPage : public CSortRunHost, public CLogSink {
public:
    int GetSourceCount() override { return static_cast<int>(sources.size()); }
    SortSource GetSource(int index) override {
        if (isStopped && isStopped()) {
            ++waitsAfterStop;
        }
        if (onGetSource) {
            onGetSource();
        }
        if (index < 0 || index >= GetSourceCount()) {
            return {};
        }
        return sources[static_cast<std::size_t>(index)];
    }
    void AddLogLine(const std::wstring& line) override {
        log.push_back(line);
        if (isStopped && isStopped()) {
            ++waitsAfterStop;
        }
    }
    void PostLogLine(const std::wstring& line) override { log.push_back(line); }
    bool AskRemoveSources() override {
        ++questions;
        if (onAsk) {
            onAsk();
        }
        return answer;
    }
    void OnSortDone() override { ++doneCount; }
    void OnProgress(std::int32_t done, std::int32_t total) override {
        progress.emplace_back(done, total);
    }
    void OnUndoableRun(const fs::path& journal) override { undoable.push_back(journal); }

    std::vector<SortSource> sources;
    std::vector<std::wstring> log;
    std::function<void()> onGetSource;
    std::function<void()> onAsk;
    // Counts the calls that would make a worker wait for the user-interface
    // thread after a stop was asked for; a closing window could not answer.
    std::function<bool()> isStopped;
    int waitsAfterStop = 0;
    bool answer = false;
    int questions = 0;
    int doneCount = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> progress;
    std::vector<fs::path> undoable;
};

class SortRunTest : public ::testing::Test {
protected:
    void SetUp() override { m_tmpDirEnv.SetPath(m_dir.Path()); }

    void Run() {
        ASSERT_TRUE(m_organizer.OpenPathList(&m_page));
        m_organizer.SetFolderRule(L"Artist");
        m_organizer.SetRenameRule(L"%Artist - %Title");
        m_organizer.SetTargetFolder(m_target);
        m_organizer.SetTagOrder(true);
        m_outcome = SortThreadProc(m_organizer, m_page);
        EXPECT_EQ(m_page.doneCount, 1);
    }

    fs::path MakeSmallTree() {
        m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("One", "Band", ""));
        m_dir.WriteFile("in/b.mp3", MakeTaggedMp3("Two", "Band", ""));
        m_dir.WriteFile("in/c.mp3", MakeTaggedMp3("Three", "Solo", ""));
        m_dir.WriteFile("in/d.mp3", MakeUntaggedMp3());
        m_dir.WriteFile("in/notes.txt", "not music");
        return m_dir / "in";
    }

    static std::wstring Moved(const fs::path& source, const fs::path& folder) {
        return L"移动文件 \"" + platform::PathToWide(source) + L"\" 到 \"" +
               platform::PathToWide(folder) + L"\" 成功";
    }

    TempDir m_dir;
    fs::path m_target = m_dir / "target";
    ScopedEnv m_tmpDirEnv{kTempFolderVariable};
    ScopedStateFolder m_state;
    FakeRunPage m_page;
    CTrackOrganizer m_organizer;
    std::optional<SortOutcome> m_outcome;
};

} // namespace sortrun
