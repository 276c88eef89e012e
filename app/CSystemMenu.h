#pragma once

#include <QString>
#include <functional>

class QWidget;

// The About item in a window's own system menu (the menu of its caption
// icon), where the system lets a program extend that menu: on Windows it is
// the native window's menu, as the desktop program has always had it.
class CSystemMenu {
public:
    // Appends a separator and an item with the given text to the window's
    // system menu and calls onChosen whenever the user picks it. False where
    // the system offers no such menu (X11, Wayland); the caller then offers
    // the item in a menu of its own.
    static bool AppendAboutItem(QWidget& window, const QString& text,
                                std::function<void()> onChosen);
};
