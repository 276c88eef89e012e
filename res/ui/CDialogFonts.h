#pragma once

#include <QFont>

// Maps the font a dialog template names to a face this system has.
class CDialogFonts {
public:
    // "宋体" becomes the Song (serif) CJK face, "MS Shell Dlg" the system's
    // sans face; any other name is asked for as it is.
    static QFont Map(const char* face, int pointSize);
};
