/*
 * Derives a pair of base units from a template's font, then scales dialog units by that pair. A
 * face and size listed in the table give fixed units; any other font is mapped and measured, so
 * its result depends on the face the system supplies.
 */
#include "ui/CDialogUnits.h"

#include "effects/MulDiv.h"
#include "ui/CDialogFonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <array>
#include <cstring>

namespace {

struct KnownFont {
    const char* face;
    int pointSize;
    int baseWidth;
    int baseHeight;
};

// Measured on Windows at 96 DPI.
constexpr std::array kKnownFonts{
    KnownFont{"宋体", 9, 6, 12},
    KnownFont{"MS Shell Dlg", 8, 6, 13},
};

constexpr int kReferenceDpi = 96;

} // namespace

CDialogUnits::CDialogUnits(int baseWidth, int baseHeight)
    : m_baseWidth(baseWidth), m_baseHeight(baseHeight) {}

CDialogUnits CDialogUnits::ForTemplateFont(const char* face, int pointSize, int logicalDpi) {
    for (const KnownFont& known : kKnownFonts) {
        // Face and size must both match: 宋体 9 at 144 DPI gives 9 x 18, while 宋体 10 is measured.
        if (std::strcmp(known.face, face) == 0 && known.pointSize == pointSize) {
            return CDialogUnits(MulDiv(known.baseWidth, logicalDpi, kReferenceDpi),
                                MulDiv(known.baseHeight, logicalDpi, kReferenceDpi));
        }
    }
    return FromFont(CDialogFonts::Map(face, pointSize, logicalDpi));
}

CDialogUnits CDialogUnits::FromFont(const QFont& font) {
    // The average width is taken over the 52 Latin letters and rounded to the
    // nearest pixel, as the dialog manager measures it.
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    // Dividing by 26 leaves twice the average, so adding one before halving rounds it: an advance
    // of 338 gives 13, then 7.
    const int averageWidth = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    return CDialogUnits(averageWidth, metrics.height());
}

int CDialogUnits::ToPixelsX(int units) const {
    return MulDiv(units, m_baseWidth, 4);
}

int CDialogUnits::ToPixelsY(int units) const {
    return MulDiv(units, m_baseHeight, 8);
}

// Position and size are converted separately, so the right edge can differ by a pixel from
// converting x + cx.
QRect CDialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy));
}

QSize CDialogUnits::ToPixels(int cx, int cy) const {
    return QSize(ToPixelsX(cx), ToPixelsY(cy));
}
