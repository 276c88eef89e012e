/*
 * Tests a plasma effect that keeps a frame of palette indices, built by summing four cosine waves,
 * and blends it into 32-bit pictures. Create builds the tables, computes a frame and moves the
 * four wave phases on. Render blends the frame already held, then computes the next one and moves
 * the phases again, so tests that check blended pixels copy the frame before rendering. Phases
 * wrap as bytes, which gives the animation its period of 256 frames. Blending is checked both
 * against stated pixels and against a separate reference formula.
 */
#include "effects/CPlasmaRoutine.h"

#include "tests/effects/PlasmaReference.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using plasma_reference::NoisyPixels;
using plasma_reference::ReferenceBlend;

// Wider than the 256-entry cosine table, so column lookups have to wrap within a single row.
constexpr int kWidth = 436;
constexpr int kHeight = 160;
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;

using Phases = std::array<std::uint8_t, 4>;

// Channels are ints rather than bytes, so a failed comparison prints numbers instead of
// characters.
struct Rgb {
    int red;
    int green;
    int blue;
};

Rgb ToRgb(std::uint32_t pixel) {
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

// Takes a copy because Render replaces the frame's contents with the next frame. Rows are read as
// packed, with no padding between them.
std::vector<std::uint8_t> CopyFrame(const CPlasmaRoutine& plasma) {
    const std::uint8_t* frame = plasma.GetFrame();
    return {frame, frame + static_cast<std::size_t>(plasma.GetWidth()) * plasma.GetHeight()};
}

// GoogleTest builds a new fixture for every test, so the phases have moved exactly once, in SetUp,
// when a test body starts.
class PlasmaFixture : public ::testing::Test {
protected:
    void SetUp() override { plasma.Create(kWidth, kHeight); }

    void RenderOnce() { plasma.Render(source.data(), destination.data(), kWidth, kHeight, kWidth); }

    CPlasmaRoutine plasma;
    std::vector<std::uint32_t> source = std::vector<std::uint32_t>(kPixels, 0);
    std::vector<std::uint32_t> destination = std::vector<std::uint32_t>(kPixels, 0);
};

TEST(PlasmaCosineTable, HasItsExtremesWhereTheShortStepPutsThem) {
    CPlasmaRoutine plasma;
    plasma.Create(1, 1);
    const auto& table = plasma.GetCosineTable();
    EXPECT_EQ(table[0], 30);
    // The table holds two waves, but the step falls slightly short of 1/128 turn. Entry 128
    // therefore ends just below the peak and truncates to 29, leaving 30 to entry 0 alone.
    EXPECT_EQ(std::count(table.begin(), table.end(), 30), 1);
    EXPECT_EQ(*std::min_element(table.begin(), table.end()), -29);
    EXPECT_EQ(table[64], -29);
    EXPECT_EQ(table[128], 29);
    EXPECT_EQ(table[192], -29);
    EXPECT_EQ(table[32], 0);
    EXPECT_EQ(table[33], -1);
}

// Values are cut toward zero, not rounded: entry 1 is about 29.96 and is stored as 29.
TEST(PlasmaCosineTable, StartsWithTheTruncatedValues) {
    CPlasmaRoutine plasma;
    plasma.Create(1, 1);
    const std::array<int, 16> expected{30, 29, 29, 29, 29, 29, 28, 28,
                                       27, 27, 26, 25, 24, 24, 23, 22};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plasma.GetCosineTable()[i], expected[i]) << "entry " << i;
    }
}

struct PaletteCase {
    int entry;
    Rgb colour;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const PaletteCase& c, std::ostream* os) {
    *os << "entry " << c.entry;
}

class PlasmaPalette : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PlasmaPalette, TellingEntryHasItsColour) {
    CPlasmaRoutine plasma;
    plasma.Create(1, 1);
    const std::uint32_t pixel = plasma.GetPalette()[GetParam().entry];
    const Rgb actual = ToRgb(pixel);
    EXPECT_EQ(actual.red, GetParam().colour.red);
    EXPECT_EQ(actual.green, GetParam().colour.green);
    EXPECT_EQ(actual.blue, GetParam().colour.blue);
    EXPECT_EQ(pixel >> 24, 0u);
}

// The entries sit at the ends and middles of ramps that climb from 0 to 255 in 32 steps. A step is
// thus slightly under 8, which is why entry 31 has blue 247 and not 248.
INSTANTIATE_TEST_SUITE_P(
    TellingEntries, PlasmaPalette,
    ::testing::Values(PaletteCase{0, {0, 0, 0}}, PaletteCase{16, {0, 0, 128}},
                      PaletteCase{31, {0, 0, 247}}, PaletteCase{32, {0, 0, 255}},
                      PaletteCase{48, {0, 128, 127}}, PaletteCase{64, {0, 255, 0}},
                      PaletteCase{192, {0, 255, 0}}, PaletteCase{224, {0, 0, 255}},
                      PaletteCase{255, {0, 0, 8}}));

TEST(PlasmaPaletteRange, EntriesFrom96To160AreCyan) {
    CPlasmaRoutine plasma;
    plasma.Create(1, 1);
    for (int entry = 96; entry <= 160; ++entry) {
        EXPECT_EQ(plasma.GetPalette()[entry], 0x0000FFFFu) << "entry " << entry;
    }
}

TEST_F(PlasmaFixture, CreateComputesFrameZeroAndMovesThePhasesOnce) {
    // At row 0 the two row waves give 30 + 30. Column 0 adds 30 + 30 for 120; column 1 adds
    // table[1] + table[2] = 29 + 29 for 118.
    const std::array<std::uint8_t, 8> firstRow{120, 118, 118, 117, 116, 115, 112, 111};
    for (std::size_t x = 0; x < firstRow.size(); ++x) {
        EXPECT_EQ(plasma.GetFrame()[x], firstRow[x]) << "column " << x;
    }
    // One move adds 1, -2, -1 and 3 to phases that began at zero; as bytes, -2 is 254 and -1 is
    // 255.
    EXPECT_EQ(plasma.GetPhases(), (Phases{1, 254, 255, 3}));
}

TEST_F(PlasmaFixture, EveryFrameOfAPeriodFollowsTheWaveSumAndAvoids121To139) {
    const auto& table = plasma.GetCosineTable();
    for (int n = 0; n < 256; ++n) {
        const std::uint8_t* frame = plasma.GetFrame();
        for (int y = 0; y < kHeight; ++y) {
            // The mask also wraps negative positions: for y = 0 and n = 1, -2 & 255 is 254, the
            // same value the byte phase holds.
            const int rowSum = table[(y + n) & 255] + table[(2 * y - 2 * n) & 255];
            for (int x = 0; x < kWidth; ++x) {
                const int sum = rowSum + table[(x - n) & 255] + table[(2 * x + 3 * n) & 255];
                const std::uint8_t index = frame[y * kWidth + x];
                // Negative sums wrap into the upper part of the palette. Four table values reach
                // from -116 to 120, so the bytes are 140 to 255 and 0 to 120, never the gap
                // between.
                ASSERT_EQ(index, static_cast<std::uint8_t>(sum))
                    << "frame " << n << " x " << x << " y " << y;
                ASSERT_FALSE(index >= 121 && index <= 139)
                    << "frame " << n << " x " << x << " y " << y;
            }
        }
        RenderOnce();
    }
}

TEST_F(PlasmaFixture, AfterAPeriodOf256FramesTheFirstFrameReturns) {
    const std::vector<std::uint8_t> first = CopyFrame(plasma);
    const Phases phases = plasma.GetPhases();
    RenderOnce();
    EXPECT_NE(CopyFrame(plasma), first);
    // Together with the render above this makes 256 moves, after which each phase has advanced by
    // a multiple of 256.
    for (int n = 1; n < 256; ++n) {
        RenderOnce();
    }
    EXPECT_EQ(plasma.GetPhases(), phases);
    EXPECT_EQ(CopyFrame(plasma), first);
}

// The phases go through three moves here: Create in SetUp, the render, and the second Create. A
// reset would give {1, 254, 255, 3} again.
TEST_F(PlasmaFixture, CreateAgainKeepsThePhases) {
    RenderOnce();
    plasma.Create(kWidth, kHeight);
    EXPECT_EQ(plasma.GetPhases(), (Phases{3, 250, 253, 9}));
}

struct BlendExample {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::uint32_t source;
    int paletteEntry;
    std::uint32_t expected;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const BlendExample& c, std::ostream* os) {
    *os << c.name;
}

class PlasmaBlendExample : public ::testing::TestWithParam<BlendExample> {};

// Every pixel of frame 0 whose index is the example's entry must come out as stated.
TEST_P(PlasmaBlendExample, LevelFiftyGivesTheStatedPixel) {
    const BlendExample& example = GetParam();
    CPlasmaRoutine plasma;
    plasma.Create(kWidth, kHeight);
    plasma.m_nBlendLevel = 50;
    const std::vector<std::uint8_t> frame = CopyFrame(plasma);
    const std::vector<std::uint32_t> source(kPixels, example.source);
    std::vector<std::uint32_t> destination(kPixels, 0);
    plasma.Render(source.data(), destination.data(), kWidth, kHeight, kWidth);
    int matches = 0;
    for (std::size_t i = 0; i < kPixels; ++i) {
        if (frame[i] == example.paletteEntry) {
            ++matches;
            ASSERT_EQ(destination[i], example.expected) << "pixel " << i;
        }
    }
    // Without this count the test would pass vacuously if the entry did not occur in frame 0.
    EXPECT_GT(matches, 0) << "frame 0 holds no pixel of entry " << example.paletteEntry;
}

// Each channel is source + ((colour - source) * 50 >> 8), with the shift rounding down. Black
// under 255 gives 12750 >> 8 = 49, or 0x31. White under 0 gives 255 + (-12750 >> 8) = 255 - 50 =
// 205, or 0xCD; cutting toward zero would give 206.
INSTANTIATE_TEST_SUITE_P(
    Examples, PlasmaBlendExample,
    ::testing::Values(BlendExample{"BlackUnderCyan", 0x00000000u, 120, 0x00003131u},
                      BlendExample{"WhiteUnderBlack", 0x00FFFFFFu, 0, 0x00CDCDCDu},
                      BlendExample{"GreyUnderGreen", 0x00808080u, 64, 0x00679867u}),
    [](const auto& info) { return std::string(info.param.name); });

class PlasmaBlendLevel : public ::testing::TestWithParam<int> {};

// Noisy pixels with all four bytes in use: the three colour bytes follow the
// signed formula and the destination's own fourth byte survives.
TEST_P(PlasmaBlendLevel, EveryPixelFollowsTheSignedBlend) {
    CPlasmaRoutine plasma;
    plasma.Create(kWidth, kHeight);
    plasma.m_nBlendLevel = GetParam();
    const std::vector<std::uint8_t> frame = CopyFrame(plasma);
    const std::vector<std::uint32_t> source = NoisyPixels(kPixels, 7);
    std::vector<std::uint32_t> destination = NoisyPixels(kPixels, 11);
    const std::vector<std::uint32_t> before = destination;
    plasma.Render(source.data(), destination.data(), kWidth, kHeight, kWidth);
    for (std::size_t i = 0; i < kPixels; ++i) {
        const std::uint32_t colour = plasma.GetPalette()[frame[i]];
        ASSERT_EQ(destination[i], ReferenceBlend(colour, source[i], before[i], GetParam()))
            << "pixel " << i;
    }
}

// Level 0 leaves the source colour and 256 gives the full palette colour, while 255 stops just
// short of it. 300 and -40 lie outside that span and must still match the reference.
INSTANTIATE_TEST_SUITE_P(Levels, PlasmaBlendLevel,
                         ::testing::Values(0, 1, 50, 128, 255, 256, 300, -40));

TEST(PlasmaRender, BeforeCreateTouchesNoPixelButMovesThePhases) {
    CPlasmaRoutine plasma;
    std::vector<std::uint32_t> source = NoisyPixels(kPixels, 3);
    std::vector<std::uint32_t> destination = NoisyPixels(kPixels, 5);
    const std::vector<std::uint32_t> before = destination;
    plasma.Render(source.data(), destination.data(), kWidth, kHeight, kWidth);
    EXPECT_EQ(destination, before);
    EXPECT_EQ(plasma.GetPhases(), (Phases{1, 254, 255, 3}));
    plasma.Render(source.data(), destination.data(), kWidth, kHeight, kWidth);
    EXPECT_EQ(destination, before);
    EXPECT_EQ(plasma.GetPhases(), (Phases{2, 252, 254, 6}));
}

// Frame rows beyond the picture's height and columns beyond its row length are
// left out, so a smaller picture is never written past its end.
TEST(PlasmaRender, StaysInsideAPictureSmallerThanTheFrame) {
    constexpr int frameWidth = 8;
    constexpr int frameHeight = 6;
    constexpr int rowLength = 5;
    constexpr int pictureHeight = 4;
    CPlasmaRoutine plasma;
    plasma.Create(frameWidth, frameHeight);
    plasma.m_nBlendLevel = 50;
    const std::size_t picturePixels = static_cast<std::size_t>(rowLength) * pictureHeight;
    const std::vector<std::uint32_t> source(picturePixels, 0x00FFFFFFu);
    // One spare row follows the picture. A fifth frame row, or the last row written at the full 8
    // columns, would land in it and change its fill value.
    std::vector<std::uint32_t> destination(picturePixels + rowLength, 0xAB000000u);
    plasma.Render(source.data(), destination.data(), rowLength, pictureHeight, rowLength);
    for (std::size_t i = 0; i < picturePixels; ++i) {
        // A white source at level 50 keeps every channel at 205 or more, so a written pixel cannot
        // equal the fill value by chance.
        EXPECT_NE(destination[i], 0xAB000000u) << "pixel " << i;
        EXPECT_EQ(destination[i] >> 24, 0xABu) << "pixel " << i;
    }
    for (std::size_t i = picturePixels; i < destination.size(); ++i) {
        EXPECT_EQ(destination[i], 0xAB000000u) << "pixel " << i;
    }
}

TEST(PlasmaCreate, NegativeSizeMakesAnEmptyFrame) {
    CPlasmaRoutine plasma;
    // The negative width becomes 0 while the height is kept, so the frame has rows but no columns
    // and Render finds nothing to blend.
    plasma.Create(-5, 10);
    EXPECT_EQ(plasma.GetWidth(), 0);
    EXPECT_EQ(plasma.GetHeight(), 10);
    std::vector<std::uint32_t> pixels(16, 0x12345678u);
    plasma.Render(pixels.data(), pixels.data(), 4, 4, 4);
    EXPECT_EQ(pixels, std::vector<std::uint32_t>(16, 0x12345678u));
}

} // namespace
