#pragma once

#include <QRect>
#include <QSize>

class QFont;

// Converts dialog units to pixels the way the Windows dialog manager does: a
// horizontal unit is a quarter of the dialog font's average character width,
// a vertical unit an eighth of its height.
class CDialogUnits {
public:
    CDialogUnits(int baseWidth, int baseHeight);
    // Measures the font on the screen the program runs on.
    static CDialogUnits FromFont(const QFont& font);

    int BaseWidth() const { return m_baseWidth; }
    int BaseHeight() const { return m_baseHeight; }

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;
    QSize ToPixels(int cx, int cy) const;

private:
    int m_baseWidth;
    int m_baseHeight;
};
