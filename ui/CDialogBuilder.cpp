/*
 * Turns a dialog template into Qt widgets on a given QDialog. Build sets the window flags, title,
 * font and fixed size, then makes one widget per control, places it and, once they all exist,
 * gives the controls without a caption their accessible names. The order matters: row heights and
 * size hints are taken from the font, so it has to be set before the controls are made. The
 * widgets are children of the dialog, which owns and deletes them.
 */
#include "ui/CDialogBuilder.h"

#include "res/CDialogTemplates.h"
#include "res/CResources.h"
#include "res/ResourceIds.h"
#include "ui/CDialogFonts.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <utility>
#include <vector>

namespace {

bool Has(std::uint32_t style, std::uint32_t bit) {
    return (style & bit) != 0;
}

QString Text(const ControlTemplate& control) {
    // A control without text has a null pointer here and gets an empty string.
    return QString::fromUtf8(control.text ? control.text : "");
}

QWidget* MakeButton(const ControlTemplate& control, QDialog& dialog) {
    auto* button = new QPushButton(Text(control), &dialog);
    // An auto-default button becomes the one that Enter presses while it has the focus; setDefault
    // picks the one for the rest of the time.
    button->setAutoDefault(true);
    button->setDefault(Has(control.style, Style::DefaultButton));
    // Buttons 1 and 2 are the dialog's OK and cancel commands.
    if (control.id == ControlId::Ok) {
        // Only these two ids are connected here; other buttons do nothing until the caller
        // connects them.
        QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    } else if (control.id == ControlId::Cancel) {
        QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
    }
    return button;
}

QWidget* MakeCheckBox(const ControlTemplate& control, QDialog& dialog) {
    return new QCheckBox(Text(control), &dialog);
}

QWidget* MakeStaticText(const ControlTemplate& control, QDialog& dialog) {
    auto* label = new QLabel(Text(control), &dialog);
    // The template gives the text a fixed rectangle, so a long text has to break into lines within
    // it, starting at the top.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // By default a QLabel guesses the format, and a text that looks like HTML would be shown as
    // markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* MakeGroupBox(const ControlTemplate& control, QDialog& dialog) {
    return new QGroupBox(Text(control), &dialog);
}

QWidget* MakePicture(const ControlTemplate& control, QDialog& dialog) {
    auto* label = new QLabel(&dialog);
    const QImage image = CResources::LoadBitmap(control.image);
    // Without a bitmap the label stays empty, and Placement then falls back on the template's
    // size.
    if (!image.isNull()) {
        label->setPixmap(QPixmap::fromImage(image));
    }
    return label;
}

// Settings shared by both kinds of list view. The frame is only taken away, since Qt's item views
// have one by default.
void SetFrame(QAbstractItemView& view, std::uint32_t style) {
    if (!Has(style, Style::Border)) {
        view.setFrameShape(QFrame::NoFrame);
    }
    // A list view lets the user select several rows unless told otherwise.
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt would otherwise open an editor on a double click for entries whose model allows editing.
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// A report view is a table of one header row and as many rows as its model
// has, each as high as one line of the font; its columns are the page's.
QWidget* MakeReportView(const ControlTemplate& control, QDialog& dialog) {
    auto* report = new QTableView(&dialog);
    SetFrame(*report, control.style);
    report->setShowGrid(false);
    report->setWordWrap(false);
    report->setCornerButtonEnabled(false);
    report->setTabKeyNavigation(false);
    report->verticalHeader()->hide();
    // The vertical header still decides the row height while hidden. Fixed keeps the rows at the
    // default size set next, one line of the dialog's font plus 4 pixels.
    report->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    report->verticalHeader()->setDefaultSectionSize(dialog.fontMetrics().height() + 4);
    report->horizontalHeader()->setStretchLastSection(false);
    report->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    report->horizontalHeader()->setHighlightSections(false);
    report->horizontalHeader()->setSectionsClickable(false);
    report->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    return report;
}

// The style decides the class: a report table by default, or a plain list with ListViewMode. Code
// that looks the control up has to ask for the matching class.
QWidget* MakeListView(const ControlTemplate& control, QDialog& dialog) {
    if (!Has(control.style, Style::ListViewMode)) {
        return MakeReportView(control, dialog);
    }
    auto* list = new QListWidget(&dialog);
    list->setViewMode(QListView::ListMode);
    list->setFlow(QListView::TopToBottom);
    // Entries run down and continue in a new column at the bottom; Adjust lays them out again when
    // the view changes size.
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    SetFrame(*list, control.style);
    return list;
}

QWidget* MakeComboBox(const ControlTemplate& control, QDialog& dialog) {
    auto* combo = new QComboBox(&dialog);
    // With DropDownList the user can only choose among the entries; without it the field also
    // accepts typed text.
    combo->setEditable(!Has(control.style, Style::DropDownList));
    for (const char* item : control.items) {
        // The entries keep the template's order, and Qt makes the first one added to an empty
        // combo box the current one.
        combo->addItem(QString::fromUtf8(item));
    }
    return combo;
}

QWidget* MakeEdit(const ControlTemplate& control, QDialog& dialog) {
    auto* edit = new QLineEdit(Text(control), &dialog);
    edit->setReadOnly(Has(control.style, Style::ReadOnly));
    edit->setFrame(Has(control.style, Style::Border));
    return edit;
}

// Files done of files to do; empty until a run reports its first count.
QWidget* MakeProgressBar(QDialog& dialog) {
    auto* bar = new QProgressBar(&dialog);
    // A range of 0 to 0 would make Qt show a moving busy indicator, so the empty bar stands at 0
    // of 1.
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// Picks the maker for the control's kind. A value outside the listed kinds gives null, and Build
// skips that control.
QWidget* MakeControl(const ControlTemplate& control, QDialog& dialog) {
    switch (control.kind) {
    case ControlKind::PushButton:
        return MakeButton(control, dialog);
    case ControlKind::StaticText:
        return MakeStaticText(control, dialog);
    case ControlKind::GroupBox:
        return MakeGroupBox(control, dialog);
    case ControlKind::Picture:
        return MakePicture(control, dialog);
    case ControlKind::ListView:
        return MakeListView(control, dialog);
    case ControlKind::ComboBox:
        return MakeComboBox(control, dialog);
    case ControlKind::Edit:
        return MakeEdit(control, dialog);
    case ControlKind::ProgressBar:
        return MakeProgressBar(dialog);
    case ControlKind::CheckBox:
        return MakeCheckBox(control, dialog);
    }
    return nullptr;
}

// A picture keeps its bitmap's own size, and a combo box's height in the
// template is that of its dropped-down list: the closed box is as high as its font needs.
QRect Placement(const ControlTemplate& control, const QWidget& widget, const CDialogUnits& units) {
    QRect rect = units.ToPixels(control.x, control.y, control.cx, control.cy);
    if (control.kind == ControlKind::Picture) {
        if (const auto* label = qobject_cast<const QLabel*>(&widget);
            label && !label->pixmap().isNull()) {
            rect.setSize(label->pixmap().size());
        }
    } else if (control.kind == ControlKind::ComboBox) {
        // The size hint depends on the widget's font, which it inherits from the dialog.
        rect.setHeight(widget.sizeHint().height());
    }
    return rect;
}

// CustomizeWindowHint switches off Qt's default title bar hints, so the window gets just those
// added here. The close button comes with the system menu style.
Qt::WindowFlags WindowFlags(std::uint32_t style) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (Has(style, Style::Caption)) {
        flags |= Qt::WindowTitleHint;
    }
    if (Has(style, Style::SystemMenu)) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (Has(style, Style::MinimizeBox)) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

bool HasCaption(const ControlTemplate& control) {
    return control.kind == ControlKind::PushButton || control.kind == ControlKind::StaticText ||
           control.kind == ControlKind::GroupBox || control.kind == ControlKind::CheckBox;
}

// The kinds that hold data and show no name of their own. Pictures and progress bars are in
// neither group and stay without an accessible name.
bool IsNamedByTemplate(const ControlTemplate& control) {
    return control.kind == ControlKind::ListView || control.kind == ControlKind::ComboBox ||
           control.kind == ControlKind::Edit;
}

// The label that names a control: a static text on the control's first line,
// ending left of it, the nearest one if there are several.
const ControlTemplate* LabelLeftOf(const ControlTemplate& control,
                                   const DialogTemplate& dialogTemplate) {
    // In dialog units, like the other template values. For a control at y 100, a label at y 102
    // with height 8 is on the same line, as 110 > 100 and 102 < 114; one at y 90 ends at 98 and is
    // not.
    constexpr int kLineHeight = 14;
    const ControlTemplate* found = nullptr;
    for (const ControlTemplate& label : dialogTemplate.controls) {
        const bool sameLine = label.y + label.cy > control.y && label.y < control.y + kLineHeight;
        if (label.kind != ControlKind::StaticText || !sameLine || label.x + label.cx > control.x) {
            continue;
        }
        // The candidates all end left of the control, so the one that starts furthest right is
        // taken as the nearest; at equal x the first in the template stays.
        if (!found || label.x > found->x) {
            found = &label;
        }
    }
    return found;
}

// The smallest titled group box that frames the control.
const ControlTemplate* FrameAround(const ControlTemplate& control,
                                   const DialogTemplate& dialogTemplate) {
    const ControlTemplate* found = nullptr;
    for (const ControlTemplate& box : dialogTemplate.controls) {
        // Left, right and top must lie within the box, but the control's bottom edge is not
        // compared: a combo box's template height includes its open list, which may reach below
        // the frame.
        const bool frames = box.x <= control.x && box.y <= control.y &&
                            control.x + control.cx <= box.x + box.cx && control.y < box.y + box.cy;
        if (box.kind != ControlKind::GroupBox || !frames || Text(box).isEmpty()) {
            continue;
        }
        // With nested frames the inner one names the control: a box of 100 x 50 has an area of
        // 5000 and wins over one of 300 x 200 with 60000.
        if (!found || box.cx * box.cy < found->cx * found->cy) {
            found = &box;
        }
    }
    return found;
}

// Controls without a caption take the name of the label or the group box
// that names them on screen, so that a screen reader can say what they are.
// The name goes into the description too: on Linux a combo box's accessible
// name is its current entry.
void SetName(QWidget& widget, const QString& name) {
    widget.setAccessibleName(name);
    widget.setAccessibleDescription(name);
}

// A label on the left takes precedence over a frame. If neither is found, the control keeps an
// empty name.
void NameControl(const ControlTemplate& control, const DialogTemplate& dialogTemplate,
                 QWidget& widget, QDialog& dialog) {
    if (HasCaption(control) || !IsNamedByTemplate(control)) {
        return;
    }
    if (const ControlTemplate* label = LabelLeftOf(control, dialogTemplate)) {
        SetName(widget, Text(*label));
        // The template entry holds no pointer to its widget, so the label is found again by its
        // text. Being its buddy links label and control for assistive tools and lets a shortcut in
        // the label move the focus to the control.
        for (QLabel* shown : dialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (shown->text() == Text(*label)) {
                shown->setBuddy(&widget);
            }
        }
    } else if (const ControlTemplate* box = FrameAround(control, dialogTemplate)) {
        SetName(widget, Text(*box));
    }
}

} // namespace

std::optional<CDialogUnits> CDialogBuilder::Build(int templateId, QDialog& dialog) {
    const DialogTemplate* dialogTemplate = CDialogTemplates::Find(templateId);
    // An unknown number returns before the dialog is touched.
    if (!dialogTemplate) {
        return std::nullopt;
    }
    return Build(*dialogTemplate, dialog);
}

CDialogUnits CDialogBuilder::Build(const DialogTemplate& dialogTemplate, QDialog& dialog) {
    // Changing the flags of a visible window hides it, so Build belongs before show().
    dialog.setWindowFlags(WindowFlags(dialogTemplate.style));
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    // The font and the units must use the same resolution, or texts and controls would scale
    // differently.
    const int dpi = dialog.logicalDpiY();
    dialog.setFont(CDialogFonts::Map(dialogTemplate.fontFace, dialogTemplate.pointSize, dpi));
    const CDialogUnits units =
        CDialogUnits::ForTemplateFont(dialogTemplate.fontFace, dialogTemplate.pointSize, dpi);
    dialog.setFixedSize(units.ToPixels(dialogTemplate.cx, dialogTemplate.cy));
    // Points into the template's own control list, which must stay unchanged until the names are
    // given.
    std::vector<std::pair<const ControlTemplate*, QWidget*>> made;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = MakeControl(control, dialog);
        if (!widget) {
            continue;
        }
        // Controls without a number keep an empty object name, since a shared one could not tell
        // them apart.
        if (control.id != ControlId::None) {
            widget->setObjectName(ControlName(control.id));
        }
        widget->setGeometry(Placement(control, *widget, units));
        // An explicit hide() lasts when the dialog is shown later, so the control stays hidden
        // until code shows it.
        if (Has(control.style, Style::Hidden)) {
            widget->hide();
        }
        // Frames stay behind the controls they surround, whatever their order.
        if (control.kind == ControlKind::GroupBox) {
            widget->lower();
        }
        made.emplace_back(&control, widget);
    }
    // Names are given once every label exists, whatever the creation order.
    for (const auto& [control, widget] : made) {
        NameControl(*control, dialogTemplate, *widget, dialog);
    }
    return units;
}

// The object name for a control id, for example control1025 for 1025. A lookup by name has to use
// the same form.
QString CDialogBuilder::ControlName(int controlId) {
    return QStringLiteral("control%1").arg(controlId);
}
