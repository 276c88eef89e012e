/*
 * Tests the settings page inside a real main window, reaching its controls by numeric id. The
 * tests set combo boxes, a check box or buttons and then read what the page's getters report, so
 * they cover the path from control to setting. Folder choices come from a fake chooser that is
 * loaded with answers before the button is clicked. The rule manager is opened for real, and a
 * timer closes it.
 */
#include "app/CTunebriskDlg.h"
#include "res/ResourceIds.h"
#include "tests/support/QtDialogs.h"
#include "ui/CDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <ostream>

namespace {

QStringList Entries(const QComboBox& combo) {
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i) {
        entries << combo.itemText(i);
    }
    return entries;
}

class SettingsPage : public testing::Test {
protected:
    CxSecondDlg& Page() { return m_window.GetSettingsPage(); }
    // The pointer is dereferenced unchecked, so the id must belong to a combo box on the page.
    QComboBox& Combo(int id) { return *CDialogBuilder::Control<QComboBox>(Page(), id); }
    QLineEdit& TargetEdit() { return *CDialogBuilder::Control<QLineEdit>(Page(), 1023); }

    CTunebriskDlg m_window;
    FakeChooser m_chooser;
};

TEST_F(SettingsPage, StartsWithTheBuiltInChoicesAndNoTarget) {
    EXPECT_EQ(Entries(Combo(1009)),
              (QStringList{"%Artist - %Title", "%Album - %Title", "%Artist - %Album - %Title"}));
    EXPECT_EQ(Entries(Combo(1025)), (QStringList{"Title", "Artist", "Album", "Comment", "Year"}));
    EXPECT_EQ(Entries(Combo(1026)),
              (QStringList{"No", "Title", "Artist", "Album", "Comment", "Year"}));
    EXPECT_EQ(Entries(Combo(1028)), (QStringList{"ID3v2 > ID3v1", "ID3v1 > ID3v2"}));
    EXPECT_EQ(Combo(1009).currentText(), QStringLiteral("%Artist - %Title"));
    // The first level starts on its second entry, Artist. The second level starts on "No", which
    // adds nothing, so the folder rule below is just "Artist".
    EXPECT_EQ(Combo(1025).currentText(), QStringLiteral("Artist"));
    EXPECT_EQ(Combo(1026).currentText(), QStringLiteral("No"));
    EXPECT_EQ(Combo(1028).currentText(), QStringLiteral("ID3v2 > ID3v1"));
    EXPECT_TRUE(TargetEdit().text().isEmpty());
    EXPECT_TRUE(TargetEdit().isReadOnly());
    EXPECT_TRUE(Page().m_strTargetFolder.isEmpty());
    EXPECT_EQ(Page().GetFolderRule(), QStringLiteral("Artist"));
    EXPECT_EQ(Page().GetRenameRule(), QStringLiteral("%Artist - %Title"));
    EXPECT_TRUE(Page().IsId3v2First());
    // Lists that cannot be edited keep the current text to one of the built-in entries or none.
    for (int id : {1009, 1025, 1026, 1028}) {
        EXPECT_FALSE(Combo(id).isEditable()) << id;
    }
}

// The companions' check box starts unchecked, is what the page reports, and
// sits where it covers none of the page's other controls, which keep their
// places in a window of unchanged size.
TEST_F(SettingsPage, CompanionsCheckBoxStartsUncheckedAndCoversNothing) {
    auto* box = CDialogBuilder::Control<QCheckBox>(Page(), ControlId::MoveCompanions);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("同时移动封面、歌词等附属文件"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(Page().IsMovingCompanions());
    box->setChecked(true);
    EXPECT_TRUE(Page().IsMovingCompanions());
    // Direct children share the page's coordinate system with the box, so their rectangles can be
    // compared; deeper widgets are placed relative to their own parent.
    for (const QWidget* other : Page().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isVisibleTo() asks whether the widget would show if the page did, so the check works
        // although the window has not been shown.
        if (other != box && other->isVisibleTo(&Page())) {
            EXPECT_FALSE(other->geometry().intersects(box->geometry()))
                << other->metaObject()->className() << " " << other->objectName().toStdString();
        }
    }
    EXPECT_TRUE(Page().rect().contains(box->geometry()));
}

TEST_F(SettingsPage, SecondTagOrderEntryReadsId3v1First) {
    Combo(1028).setCurrentIndex(1);
    EXPECT_FALSE(Page().IsId3v2First());
}

// The two numbers are list indexes, and -1 means no selection. The second list has "No" at index
// 0, so its fields sit one place later than in the first: Album is 2 in the first list and 3 in
// the second.
struct FolderRuleCase {
    const char* name;
    int first;
    int second;
    const char* rule;
};

void PrintTo(const FolderRuleCase& c, std::ostream* os) {
    *os << c.name;
}

// SettingsPage already derives from testing::Test, so the parameter comes from the bare interface;
// TestWithParam would bring in a second Test base.
class FolderRule : public SettingsPage, public testing::WithParamInterface<FolderRuleCase> {};

TEST_P(FolderRule, ComesFromTheTwoLevelLists) {
    Combo(1025).setCurrentIndex(GetParam().first);
    Combo(1026).setCurrentIndex(GetParam().second);
    EXPECT_EQ(Page().GetFolderRule(), QString::fromUtf8(GetParam().rule));
}

// The fields are joined with "|": indexes 4 and 1 pick Year and Title and give "Year|Title". Index
// 0 in the second list leaves the first field alone, the same field may be used twice, and a
// missing selection in either list makes the whole rule empty.
INSTANTIATE_TEST_SUITE_P(Table, FolderRule,
                         testing::Values(FolderRuleCase{"ArtistAlone", 1, 0, "Artist"},
                                         FolderRuleCase{"ArtistThenAlbum", 1, 3, "Artist|Album"},
                                         FolderRuleCase{"YearThenTitle", 4, 1, "Year|Title"},
                                         FolderRuleCase{"SameFieldTwice", 2, 3, "Album|Album"},
                                         FolderRuleCase{"NoFirstLevel", -1, 0, ""},
                                         FolderRuleCase{"NoSecondLevel", 1, -1, ""}),
                         [](const testing::TestParamInfo<FolderRuleCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SettingsPage, BrowseSetsTheTargetAndACancelKeepsIt) {
    m_chooser.Queue(QStringLiteral("/srv/sorted music"));
    // An empty optional stands for a cancelled dialog, so the second click must leave both the
    // member and the edit as they were.
    m_chooser.Queue(std::nullopt);
    Page().GetButton(1022)->click();
    EXPECT_EQ(Page().m_strTargetFolder, QStringLiteral("/srv/sorted music"));
    EXPECT_EQ(TargetEdit().text(), QStringLiteral("/srv/sorted music"));
    Page().GetButton(1022)->click();
    EXPECT_EQ(Page().GetTargetFolder(), QStringLiteral("/srv/sorted music"));
    EXPECT_EQ(TargetEdit().text(), QStringLiteral("/srv/sorted music"));
    // Both clicks must have reached the chooser. This is an ASSERT because front() on an empty
    // list would be undefined.
    ASSERT_EQ(m_chooser.Calls().size(), 2);
    EXPECT_TRUE(m_chooser.Calls().front().folder);
    EXPECT_EQ(m_chooser.Calls().front().title, QStringLiteral("设置目标文件夹"));
}

TEST_F(SettingsPage, ManageFormatsOpensTheRuleManagerOverThePage) {
    QString title;
    // The click below blocks while the modal dialog runs its own event loop, so the closing step
    // has to be queued first; it then runs inside that loop. If no dialog opens, the title stays
    // empty and the comparison fails.
    QTimer::singleShot(0, [&title] {
        if (QWidget* manager = QApplication::activeModalWidget()) {
            title = manager->windowTitle();
            manager->close();
        }
    });
    Page().GetButton(1000)->click();
    EXPECT_EQ(title, QStringLiteral("重命名规则管理"));
    EXPECT_EQ(Combo(1009).count(), 3);
}

} // namespace
