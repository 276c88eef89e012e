#pragma once

#include <QRect>
#include <QSize>

class QFont;

// Converts dialog units to pixels the way the Windows dialog manager does: a
// horizontal unit is a quarter of the dialog font's average character width,
// a vertical unit an eighth of its height (the font's base units).
class CDialogUnits {
public:
    CDialogUnits(int baseWidth, int baseHeight);
    // The base units the template's font has on Windows at 96 DPI (宋体 9 pt:
    // 6 x 12, MS Shell Dlg 8 pt: 6 x 13), scaled to the given logical DPI, so
    // that windows come out at the original's size whatever face stands in.
    // Any other font is measured as the dialog manager would measure it.
    static CDialogUnits ForTemplateFont(const char* face, int pointSize, int logicalDpi);
    // Measures the font: average width of the Latin letters, and its height.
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
