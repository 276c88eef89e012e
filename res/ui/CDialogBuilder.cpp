/*
 * Fills a QDialog from a template: window flags, title, font and fixed size first, then the child
 * widgets at absolute positions without a layout. MakeControl picks a maker by the control's kind,
 * Placement scales its rectangle, and the dialog owns the resulting widget as its parent. The font
 * comes early because both the pixel scale and the widgets' size hints depend on it. Code reaches
 * a numbered control later through the object name that ControlName forms.
 */
#include "res/ui/CDialogBuilder.h"

#include "res/CDialogTemplates.h"
#include "res/CResources.h"
#include "res/ResourceIds.h"
#include "res/ui/CDialogFonts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

namespace {

bool Has(std::uint32_t style, std::uint32_t bit) {
    return (style & bit) != 0;
}

QString Text(const ControlTemplate& control) {
    // A null text counts as empty.
    return QString::fromUtf8(control.text ? control.text : "");
}

QWidget* MakeButton(const ControlTemplate& control, QDialog& dialog) {
    auto* button = new QPushButton(Text(control), &dialog);
    // An auto-default button takes over Enter while it has the focus; otherwise Enter goes to the
    // button marked as default.
    button->setAutoDefault(true);
    button->setDefault(Has(control.style, Style::DefaultButton));
    // Buttons 1 and 2 are the dialog's OK and cancel commands.
    if (control.id == ControlId::Ok) {
        QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    } else if (control.id == ControlId::Cancel) {
        QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
    }
    return button;
}

QWidget* MakeStaticText(const ControlTemplate& control, QDialog& dialog) {
    auto* label = new QLabel(Text(control), &dialog);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Keeps Qt from reading a text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* MakeGroupBox(const ControlTemplate& control, QDialog& dialog) {
    return new QGroupBox(Text(control), &dialog);
}

QWidget* MakePicture(const ControlTemplate& control, QDialog& dialog) {
    auto* label = new QLabel(&dialog);
    const QImage image = CResources::LoadBitmap(control.image);
    // Without a bitmap the label stays empty, and Placement falls back to the template's size.
    if (!image.isNull()) {
        label->setPixmap(QPixmap::fromImage(image));
    }
    return label;
}

void SetFrame(QAbstractItemView& view, std::uint32_t style) {
    if (!Has(style, Style::Border)) {
        view.setFrameShape(QFrame::NoFrame);
    }
    // Applies with or without a border: several rows can be selected with Ctrl and Shift.
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QWidget* MakeListView(const ControlTemplate& control, QDialog& dialog) {
    if (Has(control.style, Style::ListViewMode)) {
        auto* list = new QListWidget(&dialog);
        list->setViewMode(QListView::ListMode);
        list->setFlow(QListView::TopToBottom);
        list->setWrapping(true);
        list->setResizeMode(QListView::Adjust);
        SetFrame(*list, control.style);
        return list;
    }
    auto* report = new QTreeWidget(&dialog);
    report->setRootIsDecorated(false);
    // One column with a blank title, in place of the column number Qt would show.
    report->setHeaderLabels({QString()});
    SetFrame(*report, control.style);
    return report;
}

QWidget* MakeComboBox(const ControlTemplate& control, QDialog& dialog) {
    auto* combo = new QComboBox(&dialog);
    // A drop-down list only lets the user pick an entry; without that bit the box also takes typed
    // text.
    combo->setEditable(!Has(control.style, Style::DropDownList));
    for (const char* item : control.items) {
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
    }
    return nullptr;
}

// A picture keeps its bitmap's own size, and a combo box's height in the
// template is that of its dropped-down list: the closed box is as high as its font needs.
QRect Placement(const ControlTemplate& control, const QWidget& widget, const CDialogUnits& units) {
    // With a base of 6 by 12 pixels, a combo box at 18, 84 sized 216 by 72 comes to 27, 126 and
    // 324 by 108; the 108 is then replaced below.
    QRect rect = units.ToPixels(control.x, control.y, control.cx, control.cy);
    if (control.kind == ControlKind::Picture) {
        if (const auto* label = qobject_cast<const QLabel*>(&widget);
            label && !label->pixmap().isNull()) {
            rect.setSize(label->pixmap().size());
        }
    } else if (control.kind == ControlKind::ComboBox) {
        // The size hint follows the font inherited from the dialog, so the dialog's font has to be
        // set before this runs.
        rect.setHeight(widget.sizeHint().height());
    }
    return rect;
}

Qt::WindowFlags WindowFlags(std::uint32_t style) {
    // CustomizeWindowHint drops the default title bar buttons, so the window asks only for those
    // added below. FixedFrame needs no flag, since Build fixes the size itself.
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

} // namespace

std::optional<CDialogUnits> CDialogBuilder::Build(int templateId, QDialog& dialog) {
    const DialogTemplate* dialogTemplate = CDialogTemplates::Find(templateId);
    // An unknown number leaves the dialog as it was.
    if (!dialogTemplate) {
        return std::nullopt;
    }
    return Build(*dialogTemplate, dialog);
}

CDialogUnits CDialogBuilder::Build(const DialogTemplate& dialogTemplate, QDialog& dialog) {
    // Call this before the dialog is shown: Qt hides a window whose flags change, and children
    // added to a visible parent stay hidden until shown. A second call on the same dialog would
    // add a second set of widgets.
    dialog.setWindowFlags(WindowFlags(dialogTemplate.style));
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    const QFont font = CDialogFonts::Map(dialogTemplate.fontFace, dialogTemplate.pointSize);
    dialog.setFont(font);
    const CDialogUnits units = CDialogUnits::FromFont(font);
    // At a base of 6 by 12, a template of 322 by 276 gives 483 by 414 pixels.
    dialog.setFixedSize(units.ToPixels(dialogTemplate.cx, dialogTemplate.cy));
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = MakeControl(control, dialog);
        if (!widget) {
            continue;
        }
        if (control.id != ControlId::None) {
            widget->setObjectName(ControlName(control.id));
        }
        widget->setGeometry(Placement(control, *widget, units));
        // Frames stay behind the controls they surround, whatever their order.
        if (control.kind == ControlKind::GroupBox) {
            // A frame created after its contents would otherwise cover them and take their mouse
            // clicks.
            widget->lower();
        }
    }
    // Lets the caller place further widgets on the same scale.
    return units;
}

QString CDialogBuilder::ControlName(int controlId) {
    // Number 1012 gives "control1012". Lookups should use this function too, so that both sides
    // agree on the name.
    return QStringLiteral("control%1").arg(controlId);
}
