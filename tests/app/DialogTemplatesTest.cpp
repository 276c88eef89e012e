/*
 * Builds dialogs from the resource templates and compares the resulting Qt widgets with the
 * template data. One parameterised suite runs over the listed templates, checking numbered
 * controls by id and texts and frames by their wording. Expected places are computed with the
 * units that Build returns, so the suite tests placement and leaves the conversion itself to other
 * tests. The remaining tests pin an unknown template number, the banner picture and the entries of
 * two combo boxes.
 */
#include "res/CDialogTemplates.h"
#include "res/ResourceIds.h"
#include "res/ui/CDialogBuilder.h"
#include "res/ui/CDialogFonts.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <set>

namespace {

class DialogTemplateBuild : public testing::TestWithParam<int> {
protected:
    const DialogTemplate& Template() const {
        const DialogTemplate* found = CDialogTemplates::Find(GetParam());
        EXPECT_NE(found, nullptr);
        return *found;
    }
};

// Tells whether the widget has a Qt class accepted for the template's kind. Texts and pictures
// both become QLabel, and a list view may be either a tree or a list widget. A null widget gives
// false, because qobject_cast passes null through.
bool HasKind(const QWidget* widget, ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
        return qobject_cast<const QPushButton*>(widget) != nullptr;
    case ControlKind::StaticText:
    case ControlKind::Picture:
        return qobject_cast<const QLabel*>(widget) != nullptr;
    case ControlKind::GroupBox:
        return qobject_cast<const QGroupBox*>(widget) != nullptr;
    case ControlKind::ListView:
        return qobject_cast<const QTreeWidget*>(widget) != nullptr ||
               qobject_cast<const QListWidget*>(widget) != nullptr;
    case ControlKind::ComboBox:
        return qobject_cast<const QComboBox*>(widget) != nullptr;
    case ControlKind::Edit:
        return qobject_cast<const QLineEdit*>(widget) != nullptr;
    }
    return false;
}

TEST_P(DialogTemplateBuild, EveryListedControlIdIsBuiltAtItsPlace) {
    const DialogTemplate& dialogTemplate = Template();
    QDialog dialog;
    const CDialogUnits units = CDialogBuilder::Build(dialogTemplate, dialog);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(dialogTemplate.caption));
    EXPECT_EQ(dialog.size(), units.ToPixels(dialogTemplate.cx, dialogTemplate.cy));

    std::set<int> seen;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        // Controls without a number cannot be looked up by id; the next test finds the texts and
        // frames among them by wording.
        if (control.id == ControlId::None) {
            continue;
        }
        SCOPED_TRACE(control.id);
        // insert reports false in second when the id was already in the set. With a repeated id, a
        // lookup could not tell the two controls apart.
        EXPECT_TRUE(seen.insert(control.id).second) << "id listed twice";
        const auto* widget = CDialogBuilder::Control<QWidget>(dialog, control.id);
        // The lines below dereference the widget, so a missing one ends the test for this
        // template.
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(HasKind(widget, control.kind));
        EXPECT_EQ(widget->pos(), QPoint(units.ToPixelsX(control.x), units.ToPixelsY(control.y)));
        // Only the width is compared; the height of a single control is not checked here.
        EXPECT_EQ(widget->width(), units.ToPixelsX(control.cx));
        if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(control.text));
            // The style is a set of bits, so the mask picks out the default-button bit and ignores
            // the others.
            EXPECT_EQ(button->isDefault(), (control.style & Style::DefaultButton) != 0);
        }
    }
}

// Searches by wording because these controls may carry no id. Two controls with the same text are
// both satisfied by a single matching widget.
TEST_P(DialogTemplateBuild, UnnumberedTextsAndFramesArePresent) {
    const DialogTemplate& dialogTemplate = Template();
    QDialog dialog;
    CDialogBuilder::Build(dialogTemplate, dialog);
    for (const ControlTemplate& control : dialogTemplate.controls) {
        if (control.kind == ControlKind::StaticText) {
            const QString text = QString::fromUtf8(control.text);
            bool found = false;
            // findChildren descends through all levels, so a label nested inside another widget
            // counts as well.
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                found = found || label->text() == text;
            }
            EXPECT_TRUE(found) << control.text;
        } else if (control.kind == ControlKind::GroupBox) {
            const QString title = QString::fromUtf8(control.text);
            bool found = false;
            for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
                found = found || box->title() == title;
            }
            EXPECT_TRUE(found) << control.text;
        }
    }
}

// Each number listed here runs both tests above, which makes twelve tests for the six templates. A
// new template is covered only once its number is added.
INSTANTIATE_TEST_SUITE_P(AllTemplates, DialogTemplateBuild,
                         testing::Values(ResourceId::AboutBox, ResourceId::MainDialog,
                                         ResourceId::SourcesPage, ResourceId::SettingsPage,
                                         ResourceId::RunPage, ResourceId::RenameRuleManager));

TEST(DialogTemplates, UnknownNumberBuildsNothing) {
    QDialog dialog;
    EXPECT_FALSE(CDialogBuilder::Build(99, dialog).has_value());
    // An unknown number must be noticed before any child widget is created.
    EXPECT_TRUE(dialog.children().isEmpty());
}

TEST(DialogTemplates, BannerKeepsItsBitmapSize) {
    QDialog dialog;
    CDialogBuilder::Build(ResourceId::SourcesPage, dialog);
    bool found = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        // Text labels have a null pixmap and are passed over. The flag makes the test fail when no
        // label has a picture, since the loop would then check nothing.
        if (!label->pixmap().isNull()) {
            found = true;
            EXPECT_EQ(label->pos(), QPoint(0, 0));
            EXPECT_EQ(label->size(), QSize(483, 96));
        }
    }
    EXPECT_TRUE(found);
}

TEST(DialogTemplates, FolderLevelListsStartWithTheirEntries) {
    QDialog dialog;
    CDialogBuilder::Build(ResourceId::SettingsPage, dialog);
    const auto* first = CDialogBuilder::Control<QComboBox>(dialog, 1025);
    const auto* second = CDialogBuilder::Control<QComboBox>(dialog, 1026);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const QStringList fields{"Title", "Artist", "Album", "Comment", "Year"};
    QStringList firstItems;
    QStringList secondItems;
    for (int i = 0; i < first->count(); ++i) {
        firstItems << first->itemText(i);
    }
    for (int i = 0; i < second->count(); ++i) {
        secondItems << second->itemText(i);
    }
    EXPECT_EQ(firstItems, fields);
    // The second list has "No" in front, so its indexes run one higher: "Artist" is 1 in the first
    // list and 2 in the second.
    EXPECT_EQ(secondItems, QStringList{"No"} + fields);
    EXPECT_FALSE(first->isEditable());
}

} // namespace
