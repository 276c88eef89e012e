#include "effects/CPlasmaRoutine.h"
#include "effects/PlasmaBlend.h"
#include "tests/effects/PlasmaReference.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// Found by the test framework through the path's enclosing class, so that
// listings name the path.
[[maybe_unused]] static void PrintTo(PlasmaBlend::Path path, std::ostream* os) {
    switch (path) {
    case PlasmaBlend::Path::Portable:
        *os << "Portable";
        break;
    case PlasmaBlend::Path::Avx2:
        *os << "Avx2";
        break;
    case PlasmaBlend::Path::Avx512:
        *os << "Avx512";
        break;
    }
}

namespace {

using plasma_reference::NoisyPixels;
using plasma_reference::ReferenceBlend;

// Every blend path the routine can take, each run on its own against the
// formulas, so that the plain path stays checked on processors whose quickest
// path is a vector one, and the vector paths' edges (row tails, pictures
// smaller or larger than the frame) are covered.

struct Scene {
    const char* name;
    int frameWidth;
    int frameHeight;
    int pictureHeight;
    int rowLength;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const Scene& c, std::ostream* os) {
    *os << c.name;
}

const char* PathName(PlasmaBlend::Path path) {
    switch (path) {
    case PlasmaBlend::Path::Portable:
        return "Portable";
    case PlasmaBlend::Path::Avx2:
        return "Avx2";
    case PlasmaBlend::Path::Avx512:
        return "Avx512";
    }
    return "Unknown";
}

std::uint8_t WaveSum(const std::array<std::int32_t, 256>& table, int n, int x, int y) {
    return static_cast<std::uint8_t>(table[(y + n) & 255] + table[(2 * y - 2 * n) & 255] +
                                     table[(x - n) & 255] + table[(2 * x + 3 * n) & 255]);
}

class PlasmaBlendPath : public ::testing::TestWithParam<std::tuple<PlasmaBlend::Path, Scene>> {
protected:
    void SetUp() override {
        if (!PlasmaBlend::Supports(std::get<0>(GetParam()))) {
            GTEST_SKIP() << "this processor cannot run the path";
        }
    }
};

// A whole period of frames, the level moving through 0 to 256 from frame to
// frame: each frame follows the wave sum, each pixel inside the picture
// follows the signed blend and keeps its fourth byte, and nothing outside the
// picture's rows and row length is written.
TEST_P(PlasmaBlendPath, EveryFrameAndPixelFollowTheFormulas) {
    const Scene& scene = std::get<1>(GetParam());
    CPlasmaRoutine plasma;
    ASSERT_TRUE(plasma.SetBlendPath(std::get<0>(GetParam())));
    ASSERT_EQ(plasma.GetBlendPath(), std::get<0>(GetParam()));
    plasma.Create(scene.frameWidth, scene.frameHeight);
    const auto& table = plasma.GetCosineTable();
    const int rows = std::min(scene.frameHeight, scene.pictureHeight);
    const int columns = std::min(scene.frameWidth, scene.rowLength);
    const std::size_t picture = static_cast<std::size_t>(scene.rowLength) * scene.pictureHeight;
    const std::vector<std::uint32_t> source = NoisyPixels(picture, 7);
    // One guard row past the picture catches writes beyond its end.
    std::vector<std::uint32_t> destination = NoisyPixels(picture + scene.rowLength, 11);
    for (int n = 0; n < 256; ++n) {
        const std::uint8_t* frame = plasma.GetFrame();
        for (int y = 0; y < scene.frameHeight; ++y) {
            for (int x = 0; x < scene.frameWidth; ++x) {
                ASSERT_EQ(frame[y * scene.frameWidth + x], WaveSum(table, n, x, y))
                    << "frame " << n << " x " << x << " y " << y;
            }
        }
        const std::vector<std::uint8_t> indices(
            frame, frame + static_cast<std::size_t>(scene.frameWidth) * scene.frameHeight);
        const std::vector<std::uint32_t> before = destination;
        plasma.m_nBlendLevel = (n * 37) % 257;
        plasma.Render(source.data(), destination.data(), scene.rowLength, scene.pictureHeight,
                      scene.rowLength);
        for (std::size_t i = 0; i < destination.size(); ++i) {
            const int y = static_cast<int>(i / scene.rowLength);
            const int x = static_cast<int>(i % scene.rowLength);
            const std::uint32_t expected =
                y < rows && x < columns
                    ? ReferenceBlend(plasma.GetPalette()[indices[y * scene.frameWidth + x]],
                                     source[i], before[i], plasma.m_nBlendLevel)
                    : before[i];
            ASSERT_EQ(destination[i], expected)
                << "frame " << n << " level " << plasma.m_nBlendLevel << " x " << x << " y " << y;
        }
    }
}

// Each path, the plain one included, against the reference blend at every
// level from 0 to 256 on one frame; a path compared only with the plain one
// would pass a fault they share, and the plain one with itself always would.
TEST_P(PlasmaBlendPath, MatchesTheReferenceAtEveryLevel) {
    const Scene& scene = std::get<1>(GetParam());
    const std::size_t picture = static_cast<std::size_t>(scene.rowLength) * scene.pictureHeight;
    const std::vector<std::uint32_t> source = NoisyPixels(picture, 13);
    const std::vector<std::uint32_t> before = NoisyPixels(picture, 17);
    const int rows = std::min(scene.frameHeight, scene.pictureHeight);
    const int columns = std::min(scene.frameWidth, scene.rowLength);
    CPlasmaRoutine tested;
    ASSERT_TRUE(tested.SetBlendPath(std::get<0>(GetParam())));
    tested.Create(scene.frameWidth, scene.frameHeight);
    for (int level = 0; level <= 256; ++level) {
        // Each render moves the wave on, so the frame it blends is kept first.
        const std::vector<std::uint8_t> frame(
            tested.GetFrame(),
            tested.GetFrame() + static_cast<std::size_t>(scene.frameWidth) * scene.frameHeight);
        tested.m_nBlendLevel = level;
        std::vector<std::uint32_t> pixels = before;
        tested.Render(source.data(), pixels.data(), scene.rowLength, scene.pictureHeight,
                      scene.rowLength);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const int y = static_cast<int>(i / scene.rowLength);
            const int x = static_cast<int>(i % scene.rowLength);
            const std::uint32_t expected =
                y < rows && x < columns
                    ? ReferenceBlend(tested.GetPalette()[frame[y * scene.frameWidth + x]],
                                     source[i], before[i], level)
                    : before[i];
            ASSERT_EQ(pixels[i], expected) << "level " << level << " x " << x << " y " << y;
        }
    }
}

const PlasmaBlend::Path kPaths[] = {PlasmaBlend::Path::Portable, PlasmaBlend::Path::Avx2,
                                    PlasmaBlend::Path::Avx512};

// Widths on either side of the vector widths (8, 16, 32 and 64 pixels), rows
// longer and shorter than the frame, pictures lower than the frame.
const Scene kScenes[] = {
    {"MainPicture", 436, 160, 160, 436},
    {"AboutPicture", 250, 100, 100, 250},
    {"OnePixel", 1, 1, 1, 1},
    {"SevenWide", 7, 3, 3, 7},
    {"SeventyOneWide", 71, 5, 5, 71},
    {"LongerRows", 70, 6, 4, 83},
    {"ShorterRows", 90, 4, 6, 47},
    {"SixtyFourWide", 64, 3, 3, 64},
};

INSTANTIATE_TEST_SUITE_P(PathsAndScenes, PlasmaBlendPath,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::ValuesIn(kScenes)),
                         [](const auto& info) {
                             return std::string(PathName(std::get<0>(info.param))) +
                                    std::get<1>(info.param).name;
                         });

} // namespace
