/*
 * Tests a dialog that edits the rename rules held in a combo box: first its static rule check on a
 * table of strings, then the dialog itself. The dialog copies the combo box's entries into its own
 * list. A typed rule goes from the edit through the add button into that list, and the combo box
 * is rewritten when OK is pressed. The status bar text tells what an add attempt did.
 */
#include "pages/CxRenameTypeDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct RuleCase {
    const char* name;
    const char* rule;
    bool valid;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in failure
// messages; without it the struct would be dumped as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class RuleValidity : public testing::TestWithParam<RuleCase> {};

TEST_P(RuleValidity, NeedsOnePlaceholderExactlySpelt) {
    EXPECT_EQ(CxRenameTypeDlg::IsValidRule(QString::fromUtf8(GetParam().rule)), GetParam().valid);
}

// A rule is valid once a known placeholder occurs somewhere in it in its exact case: abc%Albumx
// passes because it contains %Album, while "% Title" fails because the blank splits the
// placeholder. Stray percent signs and repeats do no harm. The names become test name suffixes, so
// they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, RuleValidity,
    testing::Values(RuleCase{"Title", "%Title", true}, RuleCase{"Artist", "%Artist", true},
                    RuleCase{"Album", "%Album", true}, RuleCase{"Comment", "%Comment", true},
                    RuleCase{"YearAlone", "%Year", true},
                    RuleCase{"InsideOtherText", "abc%Albumx", true},
                    RuleCase{"RepeatedWithOtherPercents", "%% %Title %Title 100%", true},
                    RuleCase{"LowerCase", "%title", false}, RuleCase{"UpperCase", "%ARTIST", false},
                    RuleCase{"NoPercent", "Artist - Title", false},
                    RuleCase{"OneBlank", " ", false}, RuleCase{"Empty", "", false},
                    RuleCase{"BrokenPlaceholder", "% Title", false}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

class RuleManager : public testing::Test {
protected:
    // Index 2 is selected rather than the default 0, so a test can tell a selection reset to 0
    // from one left alone.
    void SetUp() override {
        m_rules.addItems({"%Artist - %Title", "%Album - %Title", "%Artist - %Album - %Title"});
        m_rules.setCurrentIndex(2);
    }
    QStringList Rules() const {
        QStringList rules;
        for (int i = 0; i < m_rules.count(); ++i) {
            rules << m_rules.itemText(i);
        }
        return rules;
    }
    static QString Status(const CxRenameTypeDlg& manager) {
        return manager.GetStatusPane()->text();
    }
    // click() runs the connected slots before it returns, so the outcome can be read straight
    // after this call.
    static void Add(CxRenameTypeDlg& manager, const QString& rule) {
        manager.GetRuleEdit()->setText(rule);
        manager.findChild<QPushButton*>(QStringLiteral("control1019"))->click();
    }

    // The combo box is a child of the page but also a member, so it must be declared after the
    // page: members are destroyed in reverse order, and the box then leaves its parent before the
    // page deletes its remaining children.
    QWidget m_page;
    QComboBox m_rules{&m_page};
};

TEST_F(RuleManager, ShowsTheSettingsPagesRulesAndItsStartingStatus) {
    CxRenameTypeDlg manager(&m_page, m_rules);
    QStringList shown;
    for (int i = 0; i < manager.GetRuleList()->count(); ++i) {
        shown << manager.GetRuleList()->item(i)->text();
    }
    EXPECT_EQ(shown, Rules());
    EXPECT_EQ(manager.GetRuleList()->viewMode(), QListView::ListMode);
    EXPECT_EQ(Status(manager), QStringLiteral("管理文件重命名方法"));
    // QRect::bottom() is top + height - 1, so this equality means the bar ends on the dialog's
    // last pixel row.
    EXPECT_EQ(manager.GetStatusBar()->geometry().bottom(), manager.height() - 1);
}

TEST_F(RuleManager, PlusReportsEachOutcomeInTheStatusBar) {
    CxRenameTypeDlg manager(&m_page, m_rules);
    Add(manager, QString());
    EXPECT_EQ(Status(manager), QStringLiteral("不能添加空规则"));
    // A single blank is not empty, so it gets past the empty check and is turned down as an
    // invalid rule.
    Add(manager, QStringLiteral(" "));
    EXPECT_EQ(Status(manager), QStringLiteral("重命名规则不正确"));
    Add(manager, QStringLiteral("%title"));
    EXPECT_EQ(Status(manager), QStringLiteral("重命名规则不正确"));
    Add(manager, QStringLiteral("%Year"));
    EXPECT_EQ(Status(manager), QStringLiteral("添加成功"));
    // An accepted rule stays in the edit, and the list grows from 3 to 4.
    EXPECT_EQ(manager.GetRuleEdit()->text(), QStringLiteral("%Year"));
    EXPECT_EQ(manager.GetRuleList()->count(), 4);
    EXPECT_EQ(manager.GetStatusBar()->accessibleName(), QStringLiteral("添加成功"));
    // Nothing reaches the settings page before "确定".
    EXPECT_EQ(m_rules.count(), 3);
}

// Each text the pane shows fits in it whole: the starting text and the
// message of each outcome of "+". The pane keeps one width for all of them.
TEST_F(RuleManager, TheStatusPaneShowsEachTextWhole) {
    CxRenameTypeDlg manager(&m_page, m_rules);
    manager.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));
    const QLabel* pane = manager.GetStatusPane();
    const int width = pane->width();
    const auto expectWhole = [&](const QString& expected) {
        // Lets pending layout events run, so the geometry read below belongs to the new text.
        QApplication::processEvents();
        EXPECT_EQ(pane->width(), width) << expected.toStdString();
        EXPECT_EQ(pane->text(), expected);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_GE(pane->contentsRect().width(),
                  QFontMetrics(pane->font()).horizontalAdvance(expected))
            << expected.toStdString();
        // The pane lies inside the bar, and the bar inside the dialog.
        EXPECT_LE(pane->geometry().right(), manager.GetStatusBar()->contentsRect().right());
        EXPECT_LE(manager.GetStatusBar()->geometry().right(), manager.rect().right());
    };
    expectWhole(QStringLiteral("管理文件重命名方法"));
    Add(manager, QString());
    expectWhole(QStringLiteral("不能添加空规则"));
    Add(manager, QStringLiteral("%title"));
    expectWhole(QStringLiteral("重命名规则不正确"));
    Add(manager, QStringLiteral("%Year"));
    expectWhole(QStringLiteral("添加成功"));
}

TEST_F(RuleManager, OkReplacesTheListInOrderAndSelectsTheFirst) {
    CxRenameTypeDlg manager(&m_page, m_rules);
    Add(manager, QStringLiteral("%Year"));
    // This rule is already the first entry. Duplicates are accepted, so the result has 3 + 2 = 5
    // entries.
    Add(manager, QStringLiteral("%Artist - %Title"));
    // OK takes over the list and ignores the edit, so this text must be missing from the result.
    manager.GetRuleEdit()->setText(QStringLiteral("%Album typed but not added"));
    manager.findChild<QPushButton*>(QStringLiteral("control1"))->click();
    EXPECT_EQ(manager.result(), QDialog::Accepted);
    EXPECT_EQ(Rules(), (QStringList{"%Artist - %Title", "%Album - %Title",
                                    "%Artist - %Album - %Title", "%Year", "%Artist - %Title"}));
    EXPECT_EQ(m_rules.currentIndex(), 0);
}

TEST_F(RuleManager, CancelAndEscapeKeepListAndSelection) {
    {
        CxRenameTypeDlg manager(&m_page, m_rules);
        Add(manager, QStringLiteral("%Year"));
        manager.findChild<QPushButton*>(QStringLiteral("control2"))->click();
        EXPECT_EQ(manager.result(), QDialog::Rejected);
    }
    {
        CxRenameTypeDlg manager(&m_page, m_rules);
        manager.show();
        Add(manager, QStringLiteral("%Year"));
        QTest::keyClick(&manager, Qt::Key_Escape);
        EXPECT_FALSE(manager.isVisible());
    }
    EXPECT_EQ(m_rules.count(), 3);
    EXPECT_EQ(m_rules.currentIndex(), 2);
}

TEST_F(RuleManager, EnterInTheEditOrTheListPressesOk) {
    for (bool inEdit : {true, false}) {
        SCOPED_TRACE(inEdit ? "edit" : "list");
        // The previous pass ended with OK, which selects index 0; without this reset the check of
        // the index below would prove nothing in the second pass.
        m_rules.setCurrentIndex(2);
        CxRenameTypeDlg manager(&m_page, m_rules);
        manager.show();
        // The count stays 3 after Enter, which shows that the key presses OK and not the add
        // button, even with a valid rule waiting in the edit.
        manager.GetRuleEdit()->setText(QStringLiteral("%Year"));
        QWidget* target = inEdit ? static_cast<QWidget*>(manager.GetRuleEdit())
                                 : static_cast<QWidget*>(manager.GetRuleList());
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_FALSE(manager.isVisible());
        EXPECT_EQ(manager.result(), QDialog::Accepted);
        EXPECT_EQ(m_rules.count(), 3);
        EXPECT_EQ(m_rules.currentIndex(), 0);
    }
}

} // namespace
