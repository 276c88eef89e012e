#include "app/CSystemMenu.h"

// X11 and Wayland desktops draw the window menu themselves and let no program
// add to it.
bool CSystemMenu::AppendAboutItem(QWidget&, const QString&, std::function<void()>) {
    return false;
}
