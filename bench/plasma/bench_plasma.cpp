// Times one plasma Render of the introduction picture against a plain copy of
// the same pixels, both measured in this run, and prints the ratio.
#include "effects/CPlasmaRoutine.h"
#include "effects/PlasmaBlend.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 436;
constexpr int kHeight = 160;
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;
// Many short batches rather than a few long ones: on a busy machine a batch
// that another process interrupts is an outlier the median leaves out, while a
// long batch is almost always interrupted, the slower of the two passes more
// often than the quicker one.
constexpr int kBatches = 401;
constexpr int kIterations = 20;

using Clock = std::chrono::steady_clock;

// Read back a byte after each pass so that no pass can be dropped as dead.
volatile std::uint32_t g_sink = 0;

template <typename Pass> double NanosecondsPerPass(Pass pass) {
    const auto start = Clock::now();
    for (int i = 0; i < kIterations; ++i) {
        pass(i);
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start);
    return elapsed.count() / kIterations;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct PathName {
    PlasmaBlend::Path path;
    const char* name;
};

constexpr PathName kPaths[] = {{PlasmaBlend::Path::Portable, "portable"},
                               {PlasmaBlend::Path::Avx2, "avx2"},
                               {PlasmaBlend::Path::Avx512, "avx512"}};

const char* NameOf(PlasmaBlend::Path path) {
    for (const PathName& entry : kPaths) {
        if (entry.path == path) {
            return entry.name;
        }
    }
    return "?";
}

// The median time of one Render on the given blend path, with a memcpy timed in
// alternating batches so that both see the same load on the machine.
struct Timing {
    double renderNs;
    double copyNs;
};

Timing Measure(PlasmaBlend::Path path, const std::vector<std::uint32_t>& source,
               std::vector<std::uint32_t>& destination) {
    CPlasmaRoutine plasma;
    plasma.SetBlendPath(path);
    plasma.Create(kWidth, kHeight);
    plasma.m_nBlendLevel = 50;
    auto render = [&](int i) {
        plasma.Render(source.data(), destination.data(), kWidth, kHeight, kWidth);
        g_sink = g_sink + destination[static_cast<std::size_t>(i) % kPixels];
    };
    auto copy = [&](int i) {
        std::memcpy(destination.data(), source.data(), kPixels * sizeof(std::uint32_t));
        g_sink = g_sink + destination[static_cast<std::size_t>(i) % kPixels];
    };
    NanosecondsPerPass(render);
    NanosecondsPerPass(copy);
    std::vector<double> renderTimes;
    std::vector<double> copyTimes;
    for (int batch = 0; batch < kBatches; ++batch) {
        renderTimes.push_back(NanosecondsPerPass(render));
        copyTimes.push_back(NanosecondsPerPass(copy));
    }
    return {Median(renderTimes), Median(copyTimes)};
}

} // namespace

int main() {
    std::vector<std::uint32_t> source(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
        source[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFFu;
    }
    std::vector<std::uint32_t> destination(kPixels, 0);
    std::printf("picture      %d x %d (%zu bytes), medians of %d batches of %d\n", kWidth, kHeight,
                kPixels * sizeof(std::uint32_t), kBatches, kIterations);
    for (const PathName& entry : kPaths) {
        if (entry.path == PlasmaBlend::Fastest() || !PlasmaBlend::Supports(entry.path)) {
            continue;
        }
        const Timing timing = Measure(entry.path, source, destination);
        std::printf("%-12s render %.1f us, memcpy %.1f us, ratio %.2fx\n", entry.name,
                    timing.renderNs / 1000.0, timing.copyNs / 1000.0,
                    timing.renderNs / timing.copyNs);
    }
    const Timing timing = Measure(PlasmaBlend::Fastest(), source, destination);
    std::printf("render       %.1f us (%s, the path Render takes here)\n", timing.renderNs / 1000.0,
                NameOf(PlasmaBlend::Fastest()));
    std::printf("memcpy       %.1f us\n", timing.copyNs / 1000.0);
    std::printf("ratio        %.2fx (target <= 10x)\n", timing.renderNs / timing.copyNs);
    return 0;
}
