/*
 * Chooses a font by comparing the template's face name exactly, case included. Each branch sets
 * the point size itself, since the system font arrives with its own.
 */
#include "res/ui/CDialogFonts.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

QFont CDialogFonts::Map(const char* face, int pointSize) {
    const QString name = QString::fromUtf8(face);
    if (name == QStringLiteral("宋体")) {
        QFont font;
        // Families are tried in this order; the style hint steers the choice if none is installed.
        font.setFamilies({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif CJK"),
                          QStringLiteral("serif")});
        font.setStyleHint(QFont::Serif);
        font.setPointSize(pointSize);
        return font;
    }
    if (name == QStringLiteral("MS Shell Dlg")) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSize(pointSize);
        return font;
    }
    QFont font(name);
    font.setPointSize(pointSize);
    return font;
}
