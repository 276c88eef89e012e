#pragma once

#include <QString>

class QWidget;

// The message boxes of the pages, each owned by the window that shows it.
namespace MessageBoxes {

// A failure the user must act on: caption "错误", the error icon, OK only.
void ShowError(QWidget* owner, const QString& text);

} // namespace MessageBoxes
