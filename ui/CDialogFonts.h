#pragma once

#include <QFont>

// Maps the font a dialog template names to a face this system has, at the
// pixel size the named font has on a screen of the given logical DPI.
class CDialogFonts {
public:
    // "宋体" and "MS Shell Dlg" (which Chinese Windows draws with 宋体 too)
    // become a Song face whose lines are one em high, as 宋体's are, so that
    // texts sized for the original fit their controls; any other name is
    // asked for as it is.
    static QFont Map(const char* face, int pointSize, int logicalDpi = 96);
    // The face family that stands in for 宋体.
    static QStringList SongFamilies();
};
