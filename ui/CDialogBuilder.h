#pragma once

#include "res/DialogTemplate.h"
#include "ui/CDialogUnits.h"

#include <QString>
#include <QWidget>
#include <optional>

class QDialog;

// Makes the Qt widgets of a dialog from its template: caption, font, window
// style, client size and every control at its place, with dialog units
// measured from the template's font.
class CDialogBuilder {
public:
    // Builds the template with the given number; nothing when there is none.
    static std::optional<CDialogUnits> Build(int templateId, QDialog& dialog);
    static CDialogUnits Build(const DialogTemplate& dialogTemplate, QDialog& dialog);

    // The control that the template gave this id, or nullptr when the dialog
    // has none of that id and type.
    template <class T> static T* Control(const QWidget& dialog, int controlId) {
        return dialog.findChild<T*>(ControlName(controlId), Qt::FindDirectChildrenOnly);
    }
    static QString ControlName(int controlId);
};
