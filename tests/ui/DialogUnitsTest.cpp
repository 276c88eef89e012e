/*
 * Checks the arithmetic and the fonts the dialogs are laid out with, without building a dialog.
 * The tables follow the steps of a layout: a font and a resolution give base units, base units
 * turn dialog units into pixels, and a substitute font has to fit the space that results. MulDiv,
 * with its rounding, is tested on its own.
 */
#include "effects/MulDiv.h"
#include "ui/CDialogFonts.h"
#include "ui/CDialogUnits.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// A rectangle in dialog units and the pixels it must become for the given base units.
struct UnitCase {
    const char* name;
    int baseWidth;
    int baseHeight;
    QRect units;
    QRect pixels;
};

void PrintTo(const UnitCase& c, std::ostream* os) {
    *os << c.name;
}

class DialogUnitConversion : public testing::TestWithParam<UnitCase> {};

// Horizontal values are multiplied by the base width and divided by 4, vertical ones by the base
// height and divided by 8. With 7 x 13, x 186 gives 325.5 and so 326, and width 50 gives 87.5 and
// so 88. Position and size are rounded separately: the right edge lands at 414, although 236 units
// alone would give 413.
TEST_P(DialogUnitConversion, MapsLikeTheDialogManager) {
    const UnitCase& c = GetParam();
    const CDialogUnits units(c.baseWidth, c.baseHeight);
    EXPECT_EQ(units.ToPixels(c.units.x(), c.units.y(), c.units.width(), c.units.height()),
              c.pixels);
}

// Halves round away from zero, as the dialog manager's multiply-divide does.
INSTANTIATE_TEST_SUITE_P(
    Table, DialogUnitConversion,
    testing::Values(
        UnitCase{"MainWindowClientArea", 6, 12, QRect(0, 0, 320, 299), QRect(0, 0, 480, 449)},
        UnitCase{"StartButton", 6, 12, QRect(186, 252, 50, 16), QRect(279, 378, 75, 24)},
        UnitCase{"PageButtonAtLargeFont", 7, 13, QRect(186, 252, 50, 14), QRect(326, 410, 88, 23)},
        UnitCase{"TagOrderLabel", 6, 13, QRect(7, 231, 57, 8), QRect(11, 375, 86, 13)},
        UnitCase{"HalvesRoundUp", 8, 16, QRect(1, 1, 3, 5), QRect(2, 2, 6, 10)}),
    [](const testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

struct BaseUnitCase {
    const char* name;
    const char* face;
    int pointSize;
    int dpi;
    int baseWidth;
    int baseHeight;
};

void PrintTo(const BaseUnitCase& c, std::ostream* os) {
    *os << c.name;
}

class TemplateFontBaseUnits : public testing::TestWithParam<BaseUnitCase> {};

// The expected values are those at 96 DPI scaled by dpi / 96 and rounded. MS Shell Dlg at 144 DPI
// has 13 * 1.5 = 19.5, so 20; at 120 DPI it has 7.5, so 8, by 16.25, so 16.
TEST_P(TemplateFontBaseUnits, AreTheOriginalFontsScaledByTheScreen) {
    const BaseUnitCase& c = GetParam();
    const CDialogUnits units = CDialogUnits::ForTemplateFont(c.face, c.pointSize, c.dpi);
    EXPECT_EQ(units.BaseWidth(), c.baseWidth);
    EXPECT_EQ(units.BaseHeight(), c.baseHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TemplateFontBaseUnits,
    testing::Values(BaseUnitCase{"Song9At96", "宋体", 9, 96, 6, 12},
                    BaseUnitCase{"ShellDlg8At96", "MS Shell Dlg", 8, 96, 6, 13},
                    BaseUnitCase{"Song9At144", "宋体", 9, 144, 9, 18},
                    BaseUnitCase{"ShellDlg8At144", "MS Shell Dlg", 8, 144, 9, 20},
                    BaseUnitCase{"ShellDlg8At120", "MS Shell Dlg", 8, 120, 8, 16}),
    [](const testing::TestParamInfo<BaseUnitCase>& info) { return std::string(info.param.name); });

TEST(DialogUnits, OtherFontsAreMeasuredAndGrowWithTheFont) {
    const CDialogUnits small = CDialogUnits::ForTemplateFont("DejaVu Sans", 8, 96);
    const CDialogUnits large = CDialogUnits::ForTemplateFont("DejaVu Sans", 24, 96);
    // With a base of 0 the comparisons below would hold for nothing, so this ends the test.
    ASSERT_GT(small.BaseWidth(), 0);
    ASSERT_GT(small.BaseHeight(), 0);
    // The font is three times as large, but only twice the size is asked for, which leaves room
    // for rounding and hinting.
    EXPECT_GE(large.BaseWidth(), 2 * small.BaseWidth());
    EXPECT_GE(large.BaseHeight(), 2 * small.BaseHeight());
}

// 299 * 12 / 8 is 448.5 and becomes 449, with the sign kept whichever factor carries it.
// 2000000000 * 3 does not fit in 32 bits although the result does, so the product needs a wider
// type. A divisor of 0 gives 0.
TEST(MulDiv, RoundsHalvesAwayFromZeroAndSurvivesLargeProducts) {
    EXPECT_EQ(MulDiv(299, 12, 8), 449);
    EXPECT_EQ(MulDiv(-299, 12, 8), -449);
    EXPECT_EQ(MulDiv(299, -12, 8), -449);
    EXPECT_EQ(MulDiv(7, 1, 2), 4);
    EXPECT_EQ(MulDiv(5, 1, 3), 2);
    EXPECT_EQ(MulDiv(2000000000, 3, 4), 1500000000);
    EXPECT_EQ(MulDiv(1, 2, 0), 0);
}

struct FontCase {
    const char* name;
    const char* face;
    int pointSize;
    int pixelSize;
    int lineHeight; // the original font's height, which the substitute must not pass
};

void PrintTo(const FontCase& c, std::ostream* os) {
    *os << c.name;
}

class TemplateFontSubstitute : public testing::TestWithParam<FontCase> {};

// The pixel size is the point size * 96 / 72: 9 pt is 12, and 8 pt is 10.67, so 11. QFontInfo
// reports the font really in use and not the one asked for, so the test needs this face installed.
TEST_P(TemplateFontSubstitute, IsASongFaceNoTallerThanTheOriginal) {
    const FontCase& c = GetParam();
    const QFont font = CDialogFonts::Map(c.face, c.pointSize, 96);
    EXPECT_EQ(font.pixelSize(), c.pixelSize);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("AR PL UMing CN"));
    EXPECT_LE(QFontMetrics(font).height(), c.lineHeight);
    // A Chinese character may take at most a square of the pixel size, or texts would outgrow
    // controls laid out for the first font.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(QStringLiteral("整")), c.pixelSize);
}

INSTANTIATE_TEST_SUITE_P(Table, TemplateFontSubstitute,
                         testing::Values(FontCase{"Song9", "宋体", 9, 12, 12},
                                         FontCase{"ShellDlg8", "MS Shell Dlg", 8, 11, 13}),
                         [](const testing::TestParamInfo<FontCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
