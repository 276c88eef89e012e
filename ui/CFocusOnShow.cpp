#include "ui/CFocusOnShow.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QWidget>

namespace {

bool IsOrdinaryWindow(const QWidget& widget) {
    if (!widget.isWindow()) {
        return false;
    }
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

} // namespace

CFocusOnShow::CFocusOnShow(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

CFocusOnShow::~CFocusOnShow() {
    qApp->removeEventFilter(this);
}

void CFocusOnShow::TakeFocus(QWidget& window) {
    window.raise();
    // A window not yet on the screen is activated once it is mapped.
    window.activateWindow();
    // A window that has chosen its own focus, such as a file dialog's name
    // field, keeps it.
    if (window.focusWidget()) {
        return;
    }
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isDefault() && button->window() == &window) {
            button->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

bool CFocusOnShow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (IsOrdinaryWindow(*widget)) {
            TakeFocus(*widget);
        }
    }
    return false;
}
