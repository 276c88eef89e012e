/*
 * Checks the conversion of dialog units to pixels and the font mapping from which base sizes are
 * measured. The table cases pass the base size in directly and need no font, while the other tests
 * measure or resolve fonts on the machine they run on.
 */
#include "res/ui/CDialogFonts.h"
#include "res/ui/CDialogUnits.h"

#include <QFontInfo>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct UnitCase {
    int baseWidth;
    int baseHeight;
    QRect units;
    QRect pixels;
};

// Readable test names instead of a byte dump of the case.
void PrintTo(const UnitCase& c, std::ostream* os) {
    *os << c.baseWidth << "x" << c.baseHeight << " base, (" << c.units.x() << "," << c.units.y()
        << "," << c.units.width() << "," << c.units.height() << ") units";
}

class DialogUnitConversion : public testing::TestWithParam<UnitCase> {};

TEST_P(DialogUnitConversion, MapsLikeTheDialogManager) {
    const UnitCase& c = GetParam();
    const CDialogUnits units(c.baseWidth, c.baseHeight);
    // Four horizontal units make one base width and eight vertical units one base height. Width is
    // converted by itself, not as the distance between converted edges: with base 7, x 186 gives
    // 325.5, so 326, and width 50 gives 87.5, so 88, whereas the right edge 236 gives 413 and
    // would leave 87.
    EXPECT_EQ(units.ToPixels(c.units.x(), c.units.y(), c.units.width(), c.units.height()),
              c.pixels);
}

// Halves round up, as the dialog manager's multiply-divide does.
INSTANTIATE_TEST_SUITE_P(
    Table, DialogUnitConversion,
    testing::Values(UnitCase{6, 12, QRect(0, 0, 320, 299), QRect(0, 0, 480, 449)},
                    UnitCase{6, 12, QRect(186, 252, 50, 16), QRect(279, 378, 75, 24)},
                    UnitCase{7, 13, QRect(186, 252, 50, 14), QRect(326, 410, 88, 23)},
                    UnitCase{6, 13, QRect(7, 231, 57, 8), QRect(11, 375, 86, 13)},
                    UnitCase{8, 16, QRect(1, 1, 3, 5), QRect(2, 2, 6, 10)}));

TEST(DialogUnits, ScaleWithTheFont) {
    QFont small = CDialogFonts::Map("MS Shell Dlg", 8);
    QFont large = small;
    large.setPointSize(24);
    const CDialogUnits smallUnits = CDialogUnits::FromFont(small);
    const CDialogUnits largeUnits = CDialogUnits::FromFont(large);
    // Zero bases would satisfy the comparisons below without showing any scaling.
    ASSERT_GT(smallUnits.BaseWidth(), 0);
    ASSERT_GT(smallUnits.BaseHeight(), 0);
    // The point size triples, but only a doubling is demanded, which leaves room for rounding to
    // whole pixels.
    EXPECT_GE(largeUnits.BaseWidth(), 2 * smallUnits.BaseWidth());
    EXPECT_GE(largeUnits.BaseHeight(), 2 * smallUnits.BaseHeight());
}

TEST(DialogFonts, SongMapsToTheSerifCjkFace) {
    const QFont font = CDialogFonts::Map("宋体", 9);
    EXPECT_EQ(font.pointSize(), 9);
    // QFontInfo reports the face really used, not the one asked for, so this needs the font
    // installed. The prefix match accepts any regional variant.
    EXPECT_TRUE(QFontInfo(font).family().startsWith(QStringLiteral("Noto Serif CJK")))
        << QFontInfo(font).family().toStdString();
}

TEST(DialogFonts, ShellDialogFontMapsToTheSystemSans) {
    const QFont font = CDialogFonts::Map("MS Shell Dlg", 8);
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_FALSE(QFontInfo(font).family().contains(QStringLiteral("Serif")))
        << QFontInfo(font).family().toStdString();
}

} // namespace
