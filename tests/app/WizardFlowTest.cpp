/*
 * Drives an introduction window and its three pages by clicking page buttons, then checks which
 * window is visible, which message box came up and what a page kept. ToSettings() and ToRunPage()
 * replay the steps that lead to the page under test, the second building on the first, and Shown()
 * reports where the wizard then stands. In the refusal tests a MessageBoxAnswerer is created
 * before the click, and ExpectRefusal() examines what it recorded.
 */
#include "app/CTunebriskDlg.h"
#include "tests/support/QtDialogs.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The wizard from the introduction window through the three pages, as the
// user moves through it.
class WizardFlow : public testing::Test {
protected:
    void SetUp() override { m_window.show(); }

    // Null stands for no visible window as well as for two or more. A move that shows the settings
    // page but leaves the sources page open gives a count of 2, so a comparison with either page
    // fails.
    QWidget* Shown() {
        QWidget* shown = nullptr;
        int count = 0;
        for (QWidget* window :
             {static_cast<QWidget*>(&m_window), static_cast<QWidget*>(&m_window.GetSourcesPage()),
              static_cast<QWidget*>(&m_window.GetSettingsPage()),
              static_cast<QWidget*>(&m_window.GetRunPage())}) {
            if (window->isVisible()) {
                shown = window;
                ++count;
            }
        }
        return count == 1 ? shown : nullptr;
    }
    void Press(CStepPage& page, int id) { page.GetButton(id)->click(); }
    void ToSettings() {
        m_window.OnStart();
        // The row is added directly, with no file dialog; with an empty list the click below would
        // be refused and the wizard would stay on the sources page.
        m_window.GetSourcesPage().AddSource(QStringLiteral("/music"), CxFirstDlg::Folder);
        Press(m_window.GetSourcesPage(), 1012);
    }
    void ToRunPage() {
        ToSettings();
        m_window.GetSettingsPage().m_strTargetFolder = QStringLiteral("/sorted");
        m_window.GetSettingsPage().UpdateData(false);
        Press(m_window.GetSettingsPage(), 1012);
    }
    static void ExpectRefusal(const MessageBoxAnswerer& boxes, QWidget* page, const char* text) {
        // A failed ASSERT leaves only this helper, not the calling test, but it does keep front()
        // from being called on an empty list.
        ASSERT_EQ(boxes.Seen().size(), 1);
        const SeenMessageBox& box = boxes.Seen().front();
        EXPECT_EQ(box.text, QString::fromUtf8(text));
        EXPECT_EQ(box.title, QStringLiteral("错误"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box.owner, page);
    }

    CTunebriskDlg m_window;
};

TEST_F(WizardFlow, SourcesNextRefusesAnEmptyList) {
    m_window.OnStart();
    MessageBoxAnswerer boxes;
    Press(m_window.GetSourcesPage(), 1012);
    ExpectRefusal(boxes, &m_window.GetSourcesPage(), "请添加待整理的文件夹或文件,再进入第二步");
    EXPECT_EQ(Shown(), &m_window.GetSourcesPage());
}

TEST_F(WizardFlow, SourcesNextWithARowShowsTheSettingsPage) {
    ToSettings();
    EXPECT_EQ(Shown(), &m_window.GetSettingsPage());
}

TEST_F(WizardFlow, SettingsPreviousShowsTheSourcesPageWithItsRows) {
    ToSettings();
    Press(m_window.GetSettingsPage(), 1014);
    EXPECT_EQ(Shown(), &m_window.GetSourcesPage());
    EXPECT_EQ(m_window.GetSourcesPage().GetSourceCount(), 1);
}

TEST_F(WizardFlow, SettingsNextRefusesAnEmptyTargetButRelabelsTheRunButton) {
    ToSettings();
    // Starting from the other caption shows that the click itself relabels the button, even though
    // the move to the run page is refused.
    m_window.GetRunPage().SetStartCaption(CxThirdDlg::kNextCaption);
    MessageBoxAnswerer boxes;
    Press(m_window.GetSettingsPage(), 1012);
    ExpectRefusal(boxes, &m_window.GetSettingsPage(), "请指定目标文件夹,再进入第三步");
    EXPECT_EQ(Shown(), &m_window.GetSettingsPage());
    EXPECT_EQ(m_window.GetRunPage().GetStartCaption(), QStringLiteral("开始整理"));
}

TEST_F(WizardFlow, SettingsNextTakesTheTargetAndShowsTheRunPage) {
    ToRunPage();
    EXPECT_EQ(Shown(), &m_window.GetRunPage());
    EXPECT_EQ(m_window.GetRunPage().GetTargetFolder(), QStringLiteral("/sorted"));
    EXPECT_EQ(m_window.GetRunPage().GetStartCaption(), QStringLiteral("开始整理"));
}

TEST_F(WizardFlow, RunPreviousShowsTheSettingsPage) {
    ToRunPage();
    Press(m_window.GetRunPage(), 1014);
    EXPECT_EQ(Shown(), &m_window.GetSettingsPage());
}

TEST_F(WizardFlow, NextSortResetsAndShowsTheAnimatedIntroduction) {
    ToRunPage();
    // Puts the button in its after-a-run state without making a run; with this caption the click
    // leads back to the introduction.
    m_window.GetRunPage().SetStartCaption(CxThirdDlg::kNextCaption);
    Press(m_window.GetRunPage(), 1015);
    EXPECT_EQ(Shown(), &m_window);
    EXPECT_TRUE(m_window.IsAnimating());
    m_window.OnStart();
    EXPECT_EQ(Shown(), &m_window.GetSourcesPage());
    // The row added in ToSettings() outlives the reset.
    EXPECT_EQ(m_window.GetSourcesPage().GetSourceCount(), 1);
}

TEST_F(WizardFlow, PagesStayWhereAllFourWindowsStarted) {
    // Taken before the window moves 40 right and 30 down, so a page that followed the introduction
    // window would fail the comparison.
    const QRect start = m_window.geometry();
    m_window.move(m_window.pos() + QPoint(40, 30));
    ToRunPage();
    for (QWidget* page : {static_cast<QWidget*>(&m_window.GetSourcesPage()),
                          static_cast<QWidget*>(&m_window.GetSettingsPage()),
                          static_cast<QWidget*>(&m_window.GetRunPage())}) {
        EXPECT_EQ(page->geometry(), start);
    }
}

TEST_F(WizardFlow, EscapeAndEnterOffAButtonLeaveAPageShown) {
    ToSettings();
    CxSecondDlg& page = m_window.GetSettingsPage();
    // A plain QDialog closes on Escape, which would leave Shown() null here.
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(Shown(), &page);
    QWidget* combo = page.findChild<QWidget*>(QStringLiteral("control1025"));
    // With the focus on a combo box, no button is there to take the key. Qt tells the main Return
    // key from the keypad's Enter, so both are sent.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Return);
    QTest::keyClick(&page, Qt::Key_Enter);
    EXPECT_EQ(Shown(), &page);
}

TEST_F(WizardFlow, ClosingEveryKindOfPageEndsTheProgram) {
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        // Each step closes its window for good, so it builds its own instead of using the
        // fixture's.
        CTunebriskDlg window;
        window.show();
        window.OnStart();
        CStepPage* pages[] = {&window.GetSourcesPage(), &window.GetSettingsPage(),
                              &window.GetRunPage()};
        // Showing the page directly bypasses the checks of the Next buttons; the sources page
        // opened by OnStart() is hidden first so that only the page under test is open.
        window.GetSourcesPage().hide();
        pages[step]->show();
        bool ended = false;
        QObject::connect(&window, &QDialog::finished, [&ended] { ended = true; });
        pages[step]->close();
        EXPECT_TRUE(ended);
        // Rejected is also the result of a QDialog that has not finished, so the flag above is
        // what proves the end.
        EXPECT_EQ(window.result(), QDialog::Rejected);
    }
}

} // namespace
