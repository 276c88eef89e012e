/*
 * Tests the main window as the start of the wizard: its contents, its animation, the handover to
 * the pages, and which user actions end its modal run. Tests of the modal run go through RunWith,
 * which queues an action, enters DoModal and returns the result code. The other tests show the
 * window without blocking and inspect it directly. Pages are reached through the window that owns
 * them.
 */
#include "about/CAboutDlg.h"
#include "app/CTunebriskDlg.h"
#include "res/ResourceIds.h"
#include "ui/CDialogBuilder.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Result that only the safety net returns, so that a run that does not end
// fails the test instead of hanging it.
constexpr int kRunDidNotEnd = 4242;

class MainWindow : public testing::Test {
protected:
    // Runs the window modally, doing action once the run is under way.
    int RunWith(std::function<void()> action) {
        // A zero timer fires only once an event loop runs, here the one inside DoModal. Both
        // timers have the dialog as their context, so a safety net still pending after the run
        // dies with the dialog.
        QTimer::singleShot(0, &m_dialog, std::move(action));
        QTimer::singleShot(5000, &m_dialog, [this] { m_dialog.done(kRunDidNotEnd); });
        return m_dialog.DoModal();
    }

    QPushButton* Button(int id) { return CDialogBuilder::Control<QPushButton>(m_dialog, id); }

    // True once at least one pixel of the shown picture differs from the still one. The comparison
    // covers the shown picture's width times height, so both pictures must have the same size.
    bool PictureIsTinted() const {
        const CDIBSectionLite& shown = m_dialog.GetShownPicture();
        return shown.GetBits() &&
               !std::equal(shown.GetBits(), shown.GetBits() + shown.GetWidth() * shown.GetHeight(),
                           m_still.GetBits());
    }

    void SetUp() override {
        // Taken before a test shows the window and starts the animation, so it serves as the
        // untinted reference.
        m_still = m_dialog.GetShownPicture();
        ASSERT_NE(m_still.GetBits(), nullptr);
    }

    CTunebriskDlg m_dialog;
    CDIBSectionLite m_still;
};

TEST_F(MainWindow, ShowsItsTextsAndButtons) {
    EXPECT_EQ(m_dialog.windowTitle(), QStringLiteral("Tunebrisk 0.3 (Unicode)"));
    EXPECT_FALSE(m_dialog.windowIcon().isNull());
    ASSERT_NE(Button(ControlId::Start), nullptr);
    ASSERT_NE(Button(ControlId::Cancel), nullptr);
    EXPECT_EQ(Button(ControlId::Start)->text(), QStringLiteral("开始"));
    EXPECT_TRUE(Button(ControlId::Start)->isDefault());
    EXPECT_EQ(Button(ControlId::Cancel)->text(), QStringLiteral("退出"));
    QStringList texts;
    // The pages are children of this window too; searching direct children only keeps their labels
    // out of the count.
    for (const QLabel* label : m_dialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("好，现在开始我们的音乐整理里程吧！")));
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "您需要做的就是告诉她您需要整理哪些音乐文件，并设置如何整理，然后一切就交给她来处理！")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Tunebrisk是专门用于音乐文件整理的软件，她会根据音乐文件的标签信息，"
                       "对音乐文件名进行重信整理，并根据用户的需求将文件分类存放，"
                       "这样使音乐文件便于管理")));
    EXPECT_EQ(texts.size(), 3);
    QStringList frames;
    for (const QGroupBox* box : m_dialog.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        frames << box->title();
    }
    EXPECT_EQ(frames, QStringList{QStringLiteral("简介")});
    // The client area of template 102 at 96 DPI.
    EXPECT_EQ(m_dialog.size(), QSize(480, 449));
}

TEST_F(MainWindow, PagesAreHiddenAndOwnedByTheWindow) {
    // The casts give the list one element type, which the loop needs because the three pages are
    // of different classes.
    for (QDialog* page : {static_cast<QDialog*>(&m_dialog.GetSourcesPage()),
                          static_cast<QDialog*>(&m_dialog.GetSettingsPage()),
                          static_cast<QDialog*>(&m_dialog.GetRunPage())}) {
        EXPECT_FALSE(page->isVisible());
        EXPECT_EQ(page->parentWidget(), &m_dialog);
        // A page has the main window as parent, yet is a window of its own and not a widget
        // embedded in it.
        EXPECT_TRUE(page->isWindow());
    }
    EXPECT_EQ(m_dialog.GetSourcesPage().windowTitle(), QStringLiteral("第一步 Tunebrisk 0.3"));
    EXPECT_EQ(m_dialog.GetSettingsPage().windowTitle(), QStringLiteral("第二步 Tunebrisk 0.3"));
    EXPECT_EQ(m_dialog.GetRunPage().windowTitle(), QStringLiteral("第三步 Tunebrisk 0.3"));
}

TEST_F(MainWindow, AnimatesWhileShown) {
    m_dialog.show();
    EXPECT_TRUE(m_dialog.IsAnimating());
    // Frames come from a running timer here, so the test polls for up to two seconds and stops at
    // the first changed picture.
    EXPECT_TRUE(QTest::qWaitFor([this] { return PictureIsTinted(); }, 2000));
}

TEST_F(MainWindow, StartHandsOverToTheSourcesPageOnTheSameSpot) {
    m_dialog.show();
    // Read after show, so that any move made while showing the window is already included.
    const QRect mainRect = m_dialog.geometry();
    Button(ControlId::Start)->click();
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_FALSE(m_dialog.IsAnimating());
    EXPECT_TRUE(m_dialog.GetSourcesPage().isVisible());
    EXPECT_FALSE(m_dialog.GetSettingsPage().isVisible());
    EXPECT_FALSE(m_dialog.GetRunPage().isVisible());
    EXPECT_EQ(m_dialog.GetSourcesPage().geometry(), mainRect);

    // Coming back to the introduction restarts the animation.
    m_dialog.GetSourcesPage().hide();
    m_dialog.show();
    EXPECT_TRUE(m_dialog.IsAnimating());
}

TEST_F(MainWindow, AllPagesShareTheWindowsRectangle) {
    const QRect mainRect = m_dialog.geometry();
    EXPECT_EQ(m_dialog.GetSourcesPage().geometry(), mainRect);
    EXPECT_EQ(m_dialog.GetSettingsPage().geometry(), mainRect);
    EXPECT_EQ(m_dialog.GetRunPage().geometry(), mainRect);
}

TEST_F(MainWindow, EscapeEndsTheRun) {
    const int result = RunWith([this] { QTest::keyClick(&m_dialog, Qt::Key_Escape); });
    // Rejected also proves that Escape ended the run, since the safety net would have returned its
    // own code.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(m_dialog.isVisible());
}

TEST_F(MainWindow, ExitButtonEndsTheRun) {
    const int result = RunWith([this] { Button(ControlId::Cancel)->click(); });
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(MainWindow, EnterStartsTheWizardWithoutEndingTheRun) {
    bool pageShown = false;
    // The captured flag outlives the action because DoModal returns before the test does.
    const int result = RunWith([this, &pageShown] {
        QTest::keyClick(&m_dialog, Qt::Key_Return);
        // Key and click handling are synchronous, so the handover can be judged right after the
        // key press.
        pageShown = m_dialog.GetSourcesPage().isVisible() && !m_dialog.isVisible();
        // Here the safety net's code is the wanted result. If Enter had ended the run itself,
        // DoModal would have returned a different code; the short timer only spares the test the
        // full five seconds.
        QTimer::singleShot(50, &m_dialog, [this] { m_dialog.done(kRunDidNotEnd); });
    });
    EXPECT_TRUE(pageShown);
    EXPECT_EQ(result, kRunDidNotEnd);
}

TEST_F(MainWindow, ClosingAPageEndsTheRun) {
    const int result = RunWith([this] {
        Button(ControlId::Start)->click();
        // Unlike hide, which another test uses to return to the introduction, close on a page ends
        // the whole run.
        m_dialog.GetSourcesPage().close();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(m_dialog.GetSourcesPage().isVisible());
}

TEST_F(MainWindow, EscapeOnAPageKeepsItShown) {
    m_dialog.show();
    Button(ControlId::Start)->click();
    // A plain QDialog would hide on Escape, so this pins that the page does not follow that
    // default.
    QTest::keyClick(&m_dialog.GetSourcesPage(), Qt::Key_Escape);
    EXPECT_TRUE(m_dialog.GetSourcesPage().isVisible());
}

TEST_F(MainWindow, ContextMenuOpensTheAboutBox) {
    QMenu* menu = m_dialog.GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* about = menu->actions().front();
    EXPECT_EQ(about->text(), QStringLiteral("关于 Tunebrisk(&A)..."));

    m_dialog.show();
    QString openedTitle;
    // Queued before the trigger, because the about box blocks there until it is closed. The
    // callback then runs inside the box's own event loop.
    QTimer::singleShot(0, &m_dialog, [&openedTitle] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            // The title is recorded only for a CAboutDlg, but whatever modal widget is open gets
            // closed. A wrong box therefore fails the title check and does not hang the test.
            if (qobject_cast<CAboutDlg*>(box)) {
                openedTitle = box->windowTitle();
            }
            box->close();
        }
    });
    about->trigger();
    EXPECT_EQ(openedTitle, QStringLiteral("关于 Tunebrisk 0.3"));
    EXPECT_TRUE(m_dialog.isVisible());
}

} // namespace
