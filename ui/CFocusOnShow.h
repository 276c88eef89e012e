#pragma once

#include <QObject>

class QWidget;

// Gives every top-level window of the program the keyboard when it is shown:
// raised, activated, and, unless it has put the focus on a control of its
// own, with its default button holding the focus. Without it a window opened on a desktop that has
// no window manager, or one that keeps focus where the pointer is, shows but takes no keys, and
// what the user types goes elsewhere. Menus, pop-up lists and tooltips are left alone.
class CFocusOnShow : public QObject {
    Q_OBJECT

public:
    // Watches every widget of the application while it lives.
    explicit CFocusOnShow(QObject* parent);
    ~CFocusOnShow() override;

    // What is done to a window that is shown.
    static void TakeFocus(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
