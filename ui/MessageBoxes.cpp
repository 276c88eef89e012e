/*
 * Shows a modal error box and returns once the user closes it.
 */
#include "ui/MessageBoxes.h"

#include <QMessageBox>

void MessageBoxes::ShowError(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok, owner);
    box.exec();
}
