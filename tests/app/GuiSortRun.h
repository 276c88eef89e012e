/*
 * Fixture that carries a complete sort through the wizard's windows, with its files in a temporary
 * folder. A test first writes its music files, then calls PrepareRun to walk to the run page, then
 * RunToEnd, and finally reads the log or the folders.
 */
#pragma once

#include "app/CTunebriskDlg.h"
#include "pages/CLogModel.h"
#include "platform/PathText.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedStateFolder.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

// Long enough for any run of these tests on a busy machine; reaching it is a failure.
inline constexpr int kRunTimeoutMs = 60000;

inline QString Text(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// A whole sort driven through the desktop program's windows.
class GuiSortRun : public testing::Test {
protected:
    // The variable is set before the window is constructed, so that anything the window creates in
    // the temporary folder lands in the test's own.
    void SetUp() override {
        m_tmpDirEnv.Set(m_dir.Path().string());
        m_window = std::make_unique<CTunebriskDlg>();
        m_window->show();
    }

    CxThirdDlg& RunPage() { return m_window->GetRunPage(); }

    // Lists the source folder, sets the target and goes to the run page.
    void PrepareRun(const std::filesystem::path& source) {
        m_window->OnStart();
        m_window->GetSourcesPage().AddSource(Text(source), CxFirstDlg::Folder);
        m_window->GetSourcesPage().GetButton(1012)->click();
        m_window->GetSettingsPage().m_strTargetFolder = Text(m_target);
        // By the MFC convention, false carries members into controls, so this follows the
        // assignment and comes before the press that leaves the page.
        m_window->GetSettingsPage().UpdateData(false);
        m_window->GetSettingsPage().GetButton(1012)->click();
        // A failed ASSERT returns from this helper only; the calling test continues.
        ASSERT_TRUE(RunPage().isVisible());
    }

    // Presses Start and waits until the button reads "下一次整理".
    bool RunToEnd() {
        // The same button starts a run and, after it, reads as the next-run button, so this must
        // be called while it still offers a start. The wait keeps the event loop going and returns
        // false on timeout.
        RunPage().GetButton(1015)->click();
        return QTest::qWaitFor(
            [this] { return RunPage().GetStartCaption() == CxThirdDlg::kNextCaption; },
            kRunTimeoutMs);
    }

    QStringList Log() {
        QStringList lines;
        for (int i = 0; i < RunPage().GetLog().GetLineCount(); ++i) {
            lines << RunPage().GetLog().GetLine(i);
        }
        return lines;
    }

    // Three tagged songs by two artists, one song without a tag and one file that is no music: a
    // sort by artist has three files to move.
    std::filesystem::path MakeSmallTree() {
        m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("One", "Band", ""));
        m_dir.WriteFile("in/b.mp3", MakeTaggedMp3("Two", "Band", ""));
        m_dir.WriteFile("in/c.mp3", MakeTaggedMp3("Three", "Solo", ""));
        m_dir.WriteFile("in/d.mp3", MakeUntaggedMp3());
        m_dir.WriteFile("in/notes.txt", "not music");
        return m_dir / "in";
    }

    static QString Moved(const std::filesystem::path& source, const std::filesystem::path& folder) {
        return QString::fromStdWString(L"移动文件 \"" + platform::PathToWide(source) + L"\" 到 \"" +
                                       platform::PathToWide(folder) + L"\" 成功");
    }

    // Members are destroyed in reverse order, so the window goes first, while the folders and the
    // variable are still in place. m_target is built from m_dir and must stay below it.
    TempDir m_dir;
    ScopedEnv m_tmpDirEnv{"TMPDIR"};
    ScopedStateFolder m_state;
    std::filesystem::path m_target = m_dir / "target";
    std::unique_ptr<CTunebriskDlg> m_window;
};
