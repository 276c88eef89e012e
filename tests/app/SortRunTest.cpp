#include "engine/CLogSink.h"
#include "journal/CUndoRun.h"
#include "journal/JournalContents.h"
#include "journal/JournalFolder.h"
#include "pages/CLogModel.h"
#include "platform/PathText.h"
#include "res/ResourceIds.h"
#include "tests/app/GuiSortRun.h"
#include "tests/support/Mp3Fixture.h"
#include "tests/support/QtDialogs.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedStateFolder.h"
#include "tests/support/TempDir.h"
#include "ui/CDialogBuilder.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

TEST_F(GuiSortRun, LogsTheWholeRunMovesTheFilesAndLeadsBackToTheStart) {
    const fs::path in = MakeSmallTree();
    PrepareRun(in);
    MessageBoxAnswerer answers(QMessageBox::No);
    ASSERT_TRUE(RunToEnd());
    const QStringList expected = {
        QStringLiteral("Tunebrisk 0.2 音乐整理软件"),
        QStringLiteral("开始整理指定文件"),
        QStringLiteral("正在读取所有文件"),
        QStringLiteral("读取所有文件完毕"),
        QStringLiteral("音乐文件数:4"),
        QStringLiteral("正在制作音乐信息链表。。。"),
        QStringLiteral("制作完毕"),
        QStringLiteral("开始整理。。。"),
        Moved(in / "a.mp3", m_target / "Band"),
        Moved(in / "b.mp3", m_target / "Band"),
        Moved(in / "c.mp3", m_target / "Solo"),
        QStringLiteral("整理完毕"),
        QStringLiteral("谢谢您使用Tunebrisk 0.2 ^_^"),
    };
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(RunPage().GetLastOutcome(), SortOutcome::Finished);
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - One.mp3"));
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - Two.mp3"));
    EXPECT_TRUE(fs::exists(m_target / "Solo" / "Solo - Three.mp3"));
    EXPECT_TRUE(fs::exists(in / "d.mp3"));
    EXPECT_TRUE(fs::exists(in / "notes.txt"));
    EXPECT_TRUE(RunPage().GetButton(1015)->isEnabled());
    // The newest line is in view.
    const QTableView* list = RunPage().GetLogList();
    const QModelIndex newest = list->model()->index(list->model()->rowCount() - 1, 0);
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(newest)));

    ASSERT_EQ(answers.Seen().size(), 1);
    const SeenMessageBox& question = answers.Seen().front();
    EXPECT_EQ(question.text, QStringLiteral("删除来源文件夹？"));
    EXPECT_EQ(question.title, QStringLiteral("Tunebrisk"));
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);

    // "下一次整理" resets the organizer and shows the introduction again; the log stays.
    RunPage().GetButton(1015)->click();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(RunPage().isVisible());
    EXPECT_EQ(Log(), expected);

    // A second run's lines follow the first's.
    m_dir.WriteFile("in/e.mp3", MakeTaggedMp3("Four", "Solo", ""));
    m_window->OnStart();
    m_window->GetSourcesPage().GetButton(1012)->click();
    m_window->GetSettingsPage().GetButton(1012)->click();
    EXPECT_EQ(RunPage().GetStartCaption(), CxThirdDlg::kStartCaption);
    ASSERT_TRUE(RunToEnd());
    const QStringList all = Log();
    ASSERT_EQ(all.size(), expected.size() + 11);
    EXPECT_EQ(all.mid(0, expected.size()), expected);
    EXPECT_EQ(all.at(expected.size()), QStringLiteral("Tunebrisk 0.2 音乐整理软件"));
    EXPECT_EQ(all.at(expected.size() + 4), QStringLiteral("音乐文件数:2"));
    EXPECT_EQ(all.at(expected.size() + 8), Moved(in / "e.mp3", m_target / "Solo"));
    EXPECT_TRUE(fs::exists(m_target / "Solo" / "Solo - Four.mp3"));
}

TEST_F(GuiSortRun, YesRemovesTheEmptiedSourceFolder) {
    m_dir.WriteFile("in/sub/a.mp3", MakeTaggedMp3("One", "Band", ""));
    PrepareRun(m_dir / "in");
    MessageBoxAnswerer answers(QMessageBox::Yes);
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(fs::exists(m_dir / "in"));
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - One.mp3"));
    EXPECT_EQ(Log().back(), QStringLiteral("谢谢您使用Tunebrisk 0.2 ^_^"));
}

// A desktop run keeps its journal as a console run does, and can be taken
// back from it.
TEST_F(GuiSortRun, KeepsAJournalThatTakesTheRunBack) {
    const std::string song = MakeTaggedMp3("One", "Band", "");
    m_dir.WriteFile("in/sub/a.mp3", song);
    PrepareRun(m_dir / "in");
    MessageBoxAnswerer answers(QMessageBox::Yes);
    ASSERT_TRUE(RunToEnd());
    ASSERT_FALSE(fs::exists(m_dir / "in"));
    const auto journals = ListJournals(m_state.JournalFolder());
    ASSERT_EQ(journals.size(), 1u);
    std::error_code ec;
    std::optional<JournalContents> run = ReadJournal(journals.front(), ec);
    ASSERT_TRUE(run) << ec.message();
    EXPECT_TRUE(run->ended);
    EXPECT_EQ(run->MovedCount(), 1);
    ASSERT_EQ(run->sources.size(), 1u);
    EXPECT_EQ(run->sources.front().path, (m_dir / "in").native());

    struct : CLogSink {
        void PostLogLine(const std::wstring&) override {}
    } quiet;
    EXPECT_EQ(CUndoRun(std::move(*run), quiet).Run(false), UndoOutcome::Complete);
    EXPECT_EQ(ReadAll(m_dir / "in" / "sub" / "a.mp3"), song);
    EXPECT_FALSE(fs::exists(m_target));
}

TEST_F(GuiSortRun, StartRefusesEachMissingSettingInOrder) {
    PrepareRun(MakeSmallTree());
    auto* firstLevel = CDialogBuilder::Control<QComboBox>(m_window->GetSettingsPage(), 1025);
    auto* renameRules = CDialogBuilder::Control<QComboBox>(m_window->GetSettingsPage(), 1009);
    firstLevel->setCurrentIndex(-1);
    renameRules->setCurrentIndex(-1);
    m_window->GetSettingsPage().m_strTargetFolder.clear();
    MessageBoxAnswerer boxes;
    RunPage().GetButton(1015)->click();
    firstLevel->setCurrentIndex(0);
    RunPage().GetButton(1015)->click();
    renameRules->setCurrentIndex(0);
    RunPage().GetButton(1015)->click();
    EXPECT_EQ(boxes.Texts(), (QStringList{QStringLiteral("请指定目标文件夹的命名规则"),
                                          QStringLiteral("请指定文件的重命名规则"),
                                          QStringLiteral("请指定目标文件夹")}));
    for (const SeenMessageBox& box : boxes.Seen()) {
        EXPECT_EQ(box.title, QStringLiteral("错误"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box.owner, &RunPage());
    }
    EXPECT_EQ(Log(), QStringList(3, QStringLiteral("Tunebrisk 0.2 音乐整理软件")));
    EXPECT_FALSE(RunPage().IsRunning());
    EXPECT_EQ(RunPage().GetStartCaption(), CxThirdDlg::kStartCaption);
    EXPECT_FALSE(fs::exists(m_target));
}

// Ends the test program when a step that must end promptly has not ended
// within a bound, so that a deadlock fails the test at once instead of
// hanging it.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds bound, const char* what)
        : m_thread([this, bound, what] {
              std::unique_lock lock(m_mutex);
              if (!m_changed.wait_for(lock, bound, [this] { return m_finished; })) {
                  std::fprintf(stderr, "%s did not end within %lld ms\n", what,
                               static_cast<long long>(bound.count()));
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    std::thread m_thread;
};

// Closing the program while a run goes on stops the run between two files;
// every file is then whole, at its source or at its destination.
class GuiSortRunClosing : public GuiSortRun {
protected:
    static constexpr int kFiles = 3000;
    // Far more than a stopped run needs to end between two files.
    static constexpr std::chrono::milliseconds kStopBound{10000};

    void MakeLargeTree() {
        for (int i = 0; i < kFiles; ++i) {
            const std::string name =
                "in/" + std::to_string(i % 30) + "/t" + std::to_string(i) + ".mp3";
            const std::string bytes =
                MakeTaggedMp3("Title " + std::to_string(i), "Artist " + std::to_string(i % 7), "");
            m_dir.WriteFile(name, bytes);
            m_files.push_back({m_dir / name, bytes, i});
        }
    }

    // When a line that the predicate picks reaches the log, closes the run page and then
    // destroys the program's windows, as the program does when its main
    // window's run ends. The worker is waiting for that line (a phase line)
    // and is let go before the posted close is handled; each request it
    // makes of this thread afterwards is queued behind the close, so it is
    // never answered. The close is queued once: later batches of lines may
    // still arrive before it is handled, and a second close would find the
    // windows gone.
    void CloseWhenLogged(const QString& line) {
        CloseWhenLogged([line](const QString& logged) { return logged == line; });
    }
    void CloseWhenLogged(std::function<bool(const QString&)> picks) {
        QObject::connect(m_window.get(), &QDialog::finished, [this] { m_ended = true; });
        QObject::connect(&RunPage().GetLog(), &QAbstractItemModel::rowsInserted, m_window.get(),
                         [this, picks](const QModelIndex&, int first, int last) {
                             if (m_closing) {
                                 return;
                             }
                             for (int row = first; row <= last && !m_closing; ++row) {
                                 m_closing = picks(RunPage().GetLog().GetLine(row));
                             }
                             if (m_closing) {
                                 QMetaObject::invokeMethod(
                                     qApp, [this] { CloseAndDestroy(); }, Qt::QueuedConnection);
                             }
                         });
    }

    void CloseAndDestroy() {
        RunPage().close();
        EXPECT_TRUE(m_ended);
        Watchdog watchdog(kStopBound, "ending the program during a run");
        m_window.reset();
    }

    // Waits, bounded, for the worker to end. A worker that never ends would
    // make destroying the window wait for it for ever, so the window is then
    // given up instead and the test fails at once.
    bool WaitForTheWorker() {
        if (QTest::qWaitFor([this] { return !RunPage().IsRunning(); },
                            static_cast<int>(kStopBound.count()))) {
            return true;
        }
        static_cast<void>(m_window.release());
        return false;
    }

    // Presses Start (or another button that starts a job) and waits until
    // the windows are gone.
    void RunUntilClosed(int button = 1015) {
        RunPage().GetButton(button)->click();
        EXPECT_FALSE(RunPage().GetButton(button)->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window; }, kRunTimeoutMs));
    }

    void ExpectNothingLostOrPartial() {
        for (const auto& file : m_files) {
            const fs::path destination = m_target / ("Artist " + std::to_string(file.index % 7)) /
                                         ("Artist " + std::to_string(file.index % 7) + " - Title " +
                                          std::to_string(file.index) + ".mp3");
            const bool atSource = fs::exists(file.path);
            const bool atDestination = fs::exists(destination);
            ASSERT_NE(atSource, atDestination) << file.path;
            EXPECT_EQ(ReadAll(atSource ? file.path : destination), file.bytes) << file.path;
        }
        EXPECT_TRUE(FindNamed(m_dir.Path(), "fileList8642.log").empty());
    }

    struct File {
        fs::path path;
        std::string bytes;
        int index;
    };
    std::vector<File> m_files;
    bool m_closing = false;
    bool m_ended = false;
};

TEST_F(GuiSortRunClosing, DuringTheMovesEndsTheProgramWithNothingLost) {
    MakeLargeTree();
    PrepareRun(m_dir / "in");
    // A question shown would be one asked after the stop; it is answered Yes
    // so that such a fault would also remove the source folders.
    MessageBoxAnswerer answers(QMessageBox::Yes);
    CloseWhenLogged(QStringLiteral("开始整理。。。"));
    RunUntilClosed();
    EXPECT_TRUE(m_closing);
    EXPECT_TRUE(answers.Seen().isEmpty());
    ExpectNothingLostOrPartial();
    EXPECT_TRUE(fs::exists(m_dir / "in"));
}

// A preview stops as a run does, and has changed nothing.
TEST_F(GuiSortRunClosing, DuringAPreviewEndsTheProgramWithNothingChanged) {
    MakeLargeTree();
    PrepareRun(m_dir / "in");
    CloseWhenLogged([](const QString& line) { return line.contains(QStringLiteral("\" -> \"")); });
    RunUntilClosed(ControlId::Preview);
    EXPECT_TRUE(m_closing);
    for (const auto& file : m_files) {
        EXPECT_EQ(ReadAll(file.path), file.bytes) << file.path;
    }
    EXPECT_FALSE(fs::exists(m_target));
    EXPECT_TRUE(ListJournals(m_state.JournalFolder()).empty());
}

TEST_F(GuiSortRunClosing, WhileTheWorkerWaitsForAPhaseLineEndsTheProgram) {
    m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("One", "Band", ""));
    m_files.push_back({m_dir / "in/a.mp3", MakeTaggedMp3("One", "Band", ""), 0});
    PrepareRun(m_dir / "in");
    // Right after the first phase line the worker asks for the second one,
    // which the closing window never shows: the request must be let go.
    CloseWhenLogged(QStringLiteral("开始整理指定文件"));
    RunUntilClosed();
    EXPECT_TRUE(m_closing);
    EXPECT_TRUE(fs::exists(m_dir / "in/a.mp3"));
    EXPECT_FALSE(fs::exists(m_target / "Band"));
    EXPECT_TRUE(FindNamed(m_dir.Path(), "fileList8642.log").empty());
}

TEST_F(GuiSortRunClosing, WhileTheQuestionIsOpenAnswersNo) {
    m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("One", "Band", ""));
    PrepareRun(m_dir / "in");
    bool asked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [this, &asked] {
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) && !asked) {
            asked = true;
            m_window->reject();
        }
    });
    poll.start(5);
    RunPage().GetButton(1015)->click();
    ASSERT_TRUE(WaitForTheWorker()) << "the run did not end after the window was closed";
    EXPECT_TRUE(asked);
    EXPECT_EQ(RunPage().GetLastOutcome(), SortOutcome::Stopped);
    EXPECT_EQ(Log().back(), QStringLiteral("整理已中止"));
    EXPECT_TRUE(fs::exists(m_dir / "in"));
    EXPECT_TRUE(fs::exists(m_target / "Band" / "Band - One.mp3"));
}

} // namespace
