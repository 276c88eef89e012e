/*
 * Builds real dialogs from the resource templates and compares the widgets that come out with the
 * template data, with fixed pixel rectangles and with the room their texts need. Most checks are
 * parameterized: one fixture runs over template numbers, the others over tables of cases whose
 * names become part of the test names. A test makes its own dialog, has CDialogBuilder fill it,
 * then looks widgets up by control id or by class. The dialogs are never shown, so the checks rest
 * on geometry, properties and font metrics and not on drawn output.
 */
#include "res/CDialogTemplates.h"
#include "res/ResourceIds.h"
#include "ui/CDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>

namespace {

// The parameter is a template number. Two groups of tests share this fixture, those on structure
// and the one on text room, so a number added to the AllTemplates list is run through both.
class DialogTemplateBuild : public testing::TestWithParam<int> {
protected:
    const DialogTemplate& Template() const {
        const DialogTemplate* found = CDialogTemplates::Find(GetParam());
        EXPECT_NE(found, nullptr);
        return *found;
    }
};

// Tells whether the builder chose a widget class that fits the template's kind. qobject_cast gives
// null for an unrelated class, and for a null widget as well.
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
        // Two classes are right here because the builder picks by style: a QListWidget when the
        // ListViewMode bit is set, a QTableView otherwise.
        return qobject_cast<const QTableView*>(widget) != nullptr ||
               qobject_cast<const QListWidget*>(widget) != nullptr;
    case ControlKind::ComboBox:
        return qobject_cast<const QComboBox*>(widget) != nullptr;
    case ControlKind::Edit:
        return qobject_cast<const QLineEdit*>(widget) != nullptr;
    case ControlKind::ProgressBar:
        return qobject_cast<const QProgressBar*>(widget) != nullptr;
    case ControlKind::CheckBox:
        return qobject_cast<const QCheckBox*>(widget) != nullptr;
    }
    // Reached only by a value outside the listed kinds, which then counts as a mismatch.
    return false;
}

TEST_P(DialogTemplateBuild, EveryListedControlIdIsBuiltAtItsPlace) {
    const DialogTemplate& dialogTemplate = Template();
    QDialog dialog;
    // The expected positions below are computed with the units Build returns, the same ones it
    // placed the controls with, so this test holds at other screen resolutions too. The fixed
    // pixel values are checked by TemplateAt96Dpi.
    const CDialogUnits units = CDialogBuilder::Build(dialogTemplate, dialog);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(dialogTemplate.caption));
    EXPECT_EQ(dialog.size(), units.ToPixels(dialogTemplate.cx, dialogTemplate.cy));

    std::set<int> seen;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        // Controls without a number get no object name from the builder and may occur several
        // times, so they are looked for by their text in UnnumberedTextsAndFramesArePresent.
        if (control.id == ControlId::None) {
            continue;
        }
        SCOPED_TRACE(control.id);
        // insert reports false in second when the id is already in the set. Ids must be unique
        // within a template because the builder derives the widget's object name from the id
        // alone.
        EXPECT_TRUE(seen.insert(control.id).second) << "id listed twice";
        const auto* widget = CDialogBuilder::Control<QWidget>(dialog, control.id);
        // A missing widget ends the test for this template here, since the lines below dereference
        // it; the trace above tells which id it was.
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(HasKind(widget, control.kind));
        EXPECT_EQ(widget->pos(), QPoint(units.ToPixelsX(control.x), units.ToPixelsY(control.y)));
        // The height is left out because the builder replaces a combo box's template height, which
        // is that of the open list, with the widget's size hint.
        EXPECT_EQ(widget->width(), units.ToPixelsX(control.cx));
        // A QCheckBox is not a QPushButton, so just the push buttons get here. The default flag
        // must follow the style bit in both directions.
        if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(control.text));
            EXPECT_EQ(button->isDefault(), (control.style & Style::DefaultButton) != 0);
        }
    }
}

// Texts and frames often carry no id, so they are matched by content: one label or group box with
// the same text is enough. Controls of other kinds are passed over.
TEST_P(DialogTemplateBuild, UnnumberedTextsAndFramesArePresent) {
    const DialogTemplate& dialogTemplate = Template();
    QDialog dialog;
    CDialogBuilder::Build(dialogTemplate, dialog);
    for (const ControlTemplate& control : dialogTemplate.controls) {
        if (control.kind == ControlKind::StaticText) {
            const QString text = QString::fromUtf8(control.text);
            bool found = false;
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                // The flag is accumulated with or, so a later label with another text cannot undo
                // an earlier match.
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

INSTANTIATE_TEST_SUITE_P(AllTemplates, DialogTemplateBuild,
                         testing::Values(ResourceId::AboutBox, ResourceId::MainDialog,
                                         ResourceId::SourcesPage, ResourceId::SettingsPage,
                                         ResourceId::RunPage, ResourceId::RenameRuleManager));

// No template may have the number 99. Build then has to return before it creates a widget, which
// is why the dialog must still be without children.
TEST(DialogTemplates, UnknownNumberBuildsNothing) {
    QDialog dialog;
    EXPECT_FALSE(CDialogBuilder::Build(99, dialog).has_value());
    EXPECT_TRUE(dialog.children().isEmpty());
}

// The picture is placed at its bitmap's own size in pixels and not at the template's size in
// dialog units, so 483 x 96 is expected whatever the font or the resolution.
TEST(DialogTemplates, BannerKeepsItsBitmapSize) {
    QDialog dialog;
    CDialogBuilder::Build(ResourceId::SourcesPage, dialog);
    bool found = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        // A label that shows text has a null pixmap, which leaves the picture labels.
        if (!label->pixmap().isNull()) {
            found = true;
            EXPECT_EQ(label->pos(), QPoint(0, 0));
            EXPECT_EQ(label->size(), QSize(483, 96));
        }
    }
    // Without this the test would pass when the bitmap failed to load and the loop compared
    // nothing.
    EXPECT_TRUE(found);
}

// Compares the entries together with their order. The second list is the first with "No" put in
// front, so the same field sits one index further down: "Title" is 0 in the first and 1 in the
// second.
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
    EXPECT_EQ(secondItems, QStringList{"No"} + fields);
    // The builder makes a combo box editable unless its template has the DropDownList style.
    EXPECT_FALSE(first->isEditable());
}

// One expected rectangle in pixels. For a control it is relative to the dialog's client area; for
// the client area itself only the size is compared, and the 0, 0 is a filler.
struct PixelCase {
    const char* name;
    int templateId;
    int controlId; // ControlId::None for the client area
    QRect pixels;
};

// GoogleTest finds this overload through the argument's type and prints the case by name;
// otherwise it would dump the bytes of the struct.
void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << c.name;
}

class TemplateAt96Dpi : public testing::TestWithParam<PixelCase> {};

// The rectangles a Windows dialog has at 96 DPI with the template fonts'
// base units (宋体 9 pt: 6 x 12, MS Shell Dlg 8 pt: 6 x 13).
TEST_P(TemplateAt96Dpi, HasTheOriginalsPixelRectangle) {
    const PixelCase& c = GetParam();
    QDialog dialog;
    // Build takes the font size and the base units from this resolution. At 144 DPI the base units
    // of 宋体 9 pt are 9 x 18 instead of 6 x 12, and the rectangles would be half as large again.
    ASSERT_EQ(dialog.logicalDpiY(), 96) << "the expected rectangles are those of a 96 DPI screen";
    ASSERT_TRUE(CDialogBuilder::Build(c.templateId, dialog).has_value());
    if (c.controlId == ControlId::None) {
        EXPECT_EQ(dialog.size(), c.pixels.size());
        return;
    }
    const QWidget* control = CDialogBuilder::Control<QWidget>(dialog, c.controlId);
    ASSERT_NE(control, nullptr);
    // geometry() is relative to the parent, and the builder makes the controls direct children of
    // the dialog, so the values compare directly with client coordinates.
    EXPECT_EQ(control->geometry(), c.pixels);
}

// The names end up in the test names through the function at the end, so they must be unique and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TemplateAt96Dpi,
    testing::Values(
        PixelCase{"MainWindow", ResourceId::MainDialog, ControlId::None, QRect(0, 0, 480, 449)},
        PixelCase{"MainStart", ResourceId::MainDialog, ControlId::Start, QRect(279, 378, 75, 24)},
        PixelCase{"MainExit", ResourceId::MainDialog, ControlId::Cancel, QRect(369, 378, 75, 24)},
        PixelCase{"AboutBox", ResourceId::AboutBox, ControlId::None, QRect(0, 0, 261, 215)},
        PixelCase{"AboutOk", ResourceId::AboutBox, ControlId::Ok, QRect(162, 180, 75, 21)},
        PixelCase{"SourcesPage", ResourceId::SourcesPage, ControlId::None, QRect(0, 0, 482, 449)},
        PixelCase{"SourcesList", ResourceId::SourcesPage, 1016, QRect(18, 117, 315, 283)},
        PixelCase{"SourcesNext", ResourceId::SourcesPage, 1012, QRect(369, 380, 75, 23)},
        PixelCase{"SettingsBrowse", ResourceId::SettingsPage, 1022, QRect(360, 314, 75, 23)},
        PixelCase{"SettingsTarget", ResourceId::SettingsPage, 1023, QRect(27, 314, 324, 20)},
        PixelCase{"RunLog", ResourceId::RunPage, 1002, QRect(18, 127, 450, 215)},
        PixelCase{"RunStart", ResourceId::RunPage, 1015, QRect(369, 390, 75, 23)},
        PixelCase{"RunPage", ResourceId::RunPage, ControlId::None, QRect(0, 0, 483, 449)},
        PixelCase{"RunPrevious", ResourceId::RunPage, 1014, QRect(279, 390, 75, 23)},
        PixelCase{"RunPreview", ResourceId::RunPage, ControlId::Preview, QRect(189, 390, 75, 23)},
        PixelCase{"RuleManager", ResourceId::RenameRuleManager, ControlId::None,
                  QRect(0, 0, 276, 275)},
        PixelCase{"RuleAdd", ResourceId::RenameRuleManager, 1019, QRect(239, 166, 27, 23)}),
    [](const testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

// How much room a control's text needs, against the room the control gives it.
struct Room {
    QSize needed;
    QSize given;
};

// Wraps the text at the label's real width in a rectangle far higher than needed, so a text with
// too many lines shows up as too much height. A single word wider than the label shows up as too
// much width.
Room LabelRoom(const QLabel& label) {
    const QRect needed = label.fontMetrics().boundingRect(
        QRect(0, 0, label.width(), 10000), Qt::TextWordWrap | Qt::AlignLeft, label.text());
    return {needed.size(), label.size()};
}

// The room is what the style leaves inside the button's border and margins, not the whole button.
// initFrom hands the style the button's rectangle, font metrics and state.
Room ButtonRoom(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect contents =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const QFontMetrics metrics = button.fontMetrics();
    return {QSize(metrics.horizontalAdvance(button.text()), metrics.height()), contents.size()};
}

// Only the title is measured: its width plus one average character on either side, against the
// whole box.
Room GroupBoxRoom(const QGroupBox& box) {
    const QFontMetrics metrics = box.fontMetrics();
    // The title sits inside the frame, indented on both sides.
    return {QSize(metrics.horizontalAdvance(box.title()) + 2 * metrics.averageCharWidth(),
                  metrics.height()),
            box.size()};
}

// Measures against the field that shows the entry, without the arrow button.
Room ComboRoom(const QComboBox& combo) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, &combo);
    QSize needed(0, combo.fontMetrics().height());
    // The widest entry counts and not the current one, as the user may pick any of them. An empty
    // list needs no width, just one line of height.
    for (int i = 0; i < combo.count(); ++i) {
        needed.setWidth(
            std::max(needed.width(), combo.fontMetrics().horizontalAdvance(combo.itemText(i))));
    }
    return {needed, field.size()};
}

// Both checks are non-fatal, so one run reports each text that is too large; the text serves only
// as the message.
void ExpectFits(const Room& room, const QString& text) {
    EXPECT_LE(room.needed.width(), room.given.width()) << text.toStdString();
    EXPECT_LE(room.needed.height(), room.given.height()) << text.toStdString();
}

TEST_P(DialogTemplateBuild, EveryTextShowsWholeInItsControl) {
    QDialog dialog;
    CDialogBuilder::Build(Template(), dialog);
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        // Picture labels have no text and are skipped here.
        if (!label->text().isEmpty()) {
            ExpectFits(LabelRoom(*label), label->text());
        }
    }
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        ExpectFits(ButtonRoom(*button), button->text());
    }
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
        if (!box->title().isEmpty()) {
            ExpectFits(GroupBoxRoom(*box), box->title());
        }
    }
    for (const QComboBox* combo : dialog.findChildren<QComboBox*>()) {
        // A combo box has no caption, so the message uses the accessible name the builder gave it.
        ExpectFits(ComboRoom(*combo), combo->accessibleName());
    }
}

// A control without a caption of its own and the name a screen reader should get for it.
struct NameCase {
    const char* name;
    int templateId;
    int controlId;
    const char* accessibleName;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class UncaptionedControl : public testing::TestWithParam<NameCase> {};

TEST_P(UncaptionedControl, IsNamedByTheLabelOrFrameThatNamesItOnScreen) {
    const NameCase& c = GetParam();
    QDialog dialog;
    CDialogBuilder::Build(c.templateId, dialog);
    const QWidget* control = CDialogBuilder::Control<QWidget>(dialog, c.controlId);
    ASSERT_NE(control, nullptr);
    // The builder takes the name from a static text to the left on the same line, or else from the
    // smallest titled group box around the control. It copies that text unchanged, so a colon at
    // its end belongs to the expected name.
    EXPECT_EQ(control->accessibleName(), QString::fromUtf8(c.accessibleName));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UncaptionedControl,
    testing::Values(NameCase{"FirstLevel", ResourceId::SettingsPage, 1025, "第一层"},
                    NameCase{"SecondLevel", ResourceId::SettingsPage, 1026, "第二层"},
                    NameCase{"TagOrder", ResourceId::SettingsPage, 1028, "标签读取顺序："},
                    NameCase{"TargetFolder", ResourceId::SettingsPage, 1023, "目标文件夹"},
                    NameCase{"RenameRule", ResourceId::SettingsPage, 1009, "文件名命名格式"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

} // namespace
