#include "app/QtTranslation.h"
#include "journal/JournalFolder.h"
#include "res/ResourceIds.h"
#include "tests/app/GuiSortRun.h"
#include "tests/cli/CliChild.h"
#include "tests/engine/UndoFixture.h"
#include "tests/support/QtDialogs.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The preview, the undo and the progress of the run page, each compared with
// what the console front end does with the same engine.
class GuiRunPageJobs : public GuiSortRun {
protected:
    QPushButton* Button(int id) { return RunPage().GetButton(id); }

    // Presses a button and waits until the job it started has ended.
    bool RunJob(int id) {
        Button(id)->click();
        return QTest::qWaitFor([this] { return !RunPage().IsRunning(); }, kRunTimeoutMs);
    }

    // The console's lines for the same arguments, without their line ends.
    // The console keeps its path list file in a temporary folder of its own,
    // since the page's organizer holds the one in the test's folder.
    QStringList Console(const std::vector<std::string>& args) {
        TempDir consoleTmp;
        ScopedEnv tmpDir(kTempFolderVariable);
        tmpDir.SetPath(consoleTmp.Path());
        const CliResult result = RunCli(args, consoleTmp / "stderr.txt");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        QStringList lines = QString::fromStdString(result.out).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.back().isEmpty()) {
            lines.removeLast();
        }
        return lines;
    }

    undo::Tree Tree() { return undo::Snapshot({m_dir / "in", m_target}); }
};

TEST_F(GuiRunPageJobs, PreviewShowsTheConsoleDryRunAndChangesNothing) {
    const fs::path in = MakeSmallTree();
    PrepareRun(in);
    const undo::Tree before = Tree();
    ASSERT_TRUE(RunJob(ControlId::Preview));
    const QStringList expected = {
        Text(in / "a.mp3").prepend('"') + "\" -> \"" + Text(m_target / "Band/Band - One.mp3") + '"',
        Text(in / "b.mp3").prepend('"') + "\" -> \"" + Text(m_target / "Band/Band - Two.mp3") + '"',
        Text(in / "c.mp3").prepend('"') + "\" -> \"" + Text(m_target / "Solo/Solo - Three.mp3") +
            '"',
    };
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(Console({"sort", "--dry-run", "--target", m_target.string(), "--folder-rule",
                       "Artist", "--rename", "%Artist - %Title", in.string()}),
              Log());
    EXPECT_EQ(Tree(), before);
    EXPECT_TRUE(ListJournals(m_state.JournalFolder()).empty());
    // A preview is no run: the page still starts one, and nothing can be taken back.
    EXPECT_EQ(RunPage().GetStartCaption(), CxThirdDlg::kStartCaption);
    EXPECT_TRUE(Button(ControlId::Preview)->isEnabled());
    EXPECT_FALSE(Button(ControlId::UndoRun)->isVisible());
}

TEST_F(GuiRunPageJobs, UndoAsksAndRestoresTheTreeAsTheConsoleUndoDoes) {
    MakeSmallTree();
    const undo::Tree before = Tree();
    PrepareRun(m_dir / "in");
    MessageBoxAnswerer answers(QMessageBox::No);
    ASSERT_TRUE(RunToEnd());
    ASSERT_NE(Tree(), before);
    ASSERT_TRUE(Button(ControlId::UndoRun)->isVisible());
    ASSERT_TRUE(RunPage().GetUndoableRun());
    const fs::path journal = *RunPage().GetUndoableRun();
    EXPECT_EQ(ListJournals(m_state.JournalFolder()), std::vector<fs::path>{journal});

    // No leaves everything as it is.
    const int linesBefore = static_cast<int>(Log().size());
    Button(ControlId::UndoRun)->click();
    EXPECT_EQ(Log().size(), linesBefore);
    EXPECT_TRUE(Button(ControlId::UndoRun)->isVisible());

    answers.SetAnswer(QMessageBox::Yes);
    ASSERT_TRUE(RunJob(ControlId::UndoRun));
    EXPECT_EQ(Tree(), before);
    EXPECT_FALSE(Button(ControlId::UndoRun)->isVisible());
    ASSERT_EQ(answers.Seen().size(), 3);
    const SeenMessageBox& question = answers.Seen().at(1);
    EXPECT_EQ(question.text, CxThirdDlg::kUndoQuestion);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.owner, &RunPage());
    const QStringList pageUndo = Log().mid(linesBefore);

    // The same run again, taken back by the console from its own journal.
    RunPage().GetButton(1015)->click();
    m_window->OnStart();
    m_window->GetSourcesPage().GetButton(1012)->click();
    m_window->GetSettingsPage().GetButton(1012)->click();
    answers.SetAnswer(QMessageBox::No);
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(RunPage().GetUndoableRun());
    const fs::path second = *RunPage().GetUndoableRun();
    ASSERT_NE(second, journal);
    QStringList consoleUndo = Console({"undo", second.string()});
    consoleUndo.replaceInStrings(Text(second), Text(journal));
    EXPECT_EQ(consoleUndo, pageUndo);
    EXPECT_EQ(Tree(), before);
}

struct NothingMoved {
    const char* name;
    bool tagged;     // whether the one file has a tag
    bool journalOff; // whether the user opted out of the journal
};

class GuiRunPageNoUndo : public GuiRunPageJobs, public testing::WithParamInterface<NothingMoved> {};

// The undo button is offered only for a run that moved a file and kept the
// journal to take it back.
TEST_P(GuiRunPageNoUndo, OffersNoUndo) {
    m_dir.WriteFile("in/a.mp3",
                    GetParam().tagged ? MakeTaggedMp3("One", "Band", "") : MakeUntaggedMp3());
    ScopedEnv noJournal("TUNEBRISK_NO_JOURNAL");
    if (GetParam().journalOff) {
        noJournal.Set("1");
    } else {
        noJournal.Unset();
    }
    PrepareRun(m_dir / "in");
    MessageBoxAnswerer answers(QMessageBox::No);
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(RunPage().GetUndoableRun());
    EXPECT_FALSE(Button(ControlId::UndoRun)->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Cases, GuiRunPageNoUndo,
                         testing::Values(NothingMoved{"NoTaggedFile", false, false},
                                         NothingMoved{"JournalOptedOut", true, true}),
                         [](const testing::TestParamInfo<NothingMoved>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(GuiRunPageJobs, ProgressRisesFromZeroToTheCountAndTheTitleShowsIt) {
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) {
        m_dir.WriteFile("in/t" + std::to_string(i) + ".mp3",
                        i % 10 == 0 ? MakeUntaggedMp3()
                                    : MakeTaggedMp3("T" + std::to_string(i), "Band", ""));
    }
    PrepareRun(m_dir / "in");
    QProgressBar* bar = RunPage().GetProgressBar();
    ASSERT_NE(bar, nullptr);
    // A preview first, which leaves the bar full: the run starts it again from 0.
    ASSERT_TRUE(RunJob(ControlId::Preview));
    ASSERT_EQ(bar->value(), kFiles);
    std::vector<int> values;
    QStringList titles;
    QObject::connect(bar, &QProgressBar::valueChanged,
                     [&values](int value) { values.push_back(value); });
    QObject::connect(&RunPage(), &QWidget::windowTitleChanged,
                     [&titles](const QString& title) { titles << title; });
    MessageBoxAnswerer answers(QMessageBox::No);
    RunPage().GetButton(1015)->click();
    EXPECT_FALSE(Button(ControlId::Preview)->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return RunPage().GetStartCaption() == CxThirdDlg::kNextCaption; }, kRunTimeoutMs));

    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), kFiles);
    EXPECT_EQ(bar->maximum(), kFiles);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.front(), QStringLiteral("第三步 Tunebrisk 0.3 — 0%"));
    EXPECT_TRUE(titles.contains(QStringLiteral("第三步 Tunebrisk 0.3 — 100%")));
    EXPECT_EQ(RunPage().windowTitle(), QStringLiteral("第三步 Tunebrisk 0.3"));
    EXPECT_TRUE(Button(ControlId::Preview)->isEnabled());

    // "下一次整理" empties the bar for the next run.
    RunPage().GetButton(1015)->click();
    EXPECT_EQ(bar->value(), 0);
}

// With Qt's own Chinese texts installed, as the program installs them, the
// removal question's buttons speak the program's language.
TEST_F(GuiRunPageJobs, TheQuestionsButtonsReadChineseWithQtsTranslation) {
    const std::unique_ptr<QTranslator> translation = LoadQtTranslation();
    if (!translation) {
        GTEST_SKIP() << "Qt's Chinese translation is not installed";
    }
    QApplication::installTranslator(translation.get());
    m_dir.WriteFile("in/a.mp3", MakeTaggedMp3("One", "Band", ""));
    PrepareRun(m_dir / "in");
    MessageBoxAnswerer answers(QMessageBox::No);
    const bool ended = RunToEnd();
    QApplication::removeTranslator(translation.get());
    ASSERT_TRUE(ended);
    ASSERT_EQ(answers.Seen().size(), 1);
    EXPECT_EQ(answers.Seen().front().buttonTexts,
              (QStringList{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")}));
}

} // namespace
