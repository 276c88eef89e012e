#include "ui/CDialogFonts.h"

#include "effects/MulDiv.h"

#include <QString>
#include <QStringList>
#include <algorithm>

namespace {

bool IsSongFace(const QString& name) {
    return name == QStringLiteral("宋体") || name == QStringLiteral("MS Shell Dlg");
}

} // namespace

QStringList CDialogFonts::SongFamilies() {
    // AR PL UMing is a Song (Ming) face with 宋体's one-em line height; the
    // Noto CJK faces, whose line gap is nearly half an em, are only the
    // last resort, since they make lines taller than the controls expect.
    return {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")};
}

QFont CDialogFonts::Map(const char* face, int pointSize, int logicalDpi) {
    const QString name = QString::fromUtf8(face);
    QFont font;
    if (IsSongFace(name)) {
        font.setFamilies(SongFamilies());
        font.setStyleHint(QFont::Serif);
    } else {
        font.setFamily(name);
    }
    // Whole pixels, as the original's fonts are rasterised, so that the line
    // height does not depend on how the point size happens to round.
    font.setPixelSize(std::max(1, MulDiv(pointSize, logicalDpi, 72)));
    return font;
}
