// Times one plasma Render of the introduction picture against a plain copy of
// the same pixels, both measured in this run, and prints the ratio.
#include "effects/CPlasmaRoutine.h"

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
constexpr int kBatches = 15;
constexpr int kIterations = 400;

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

} // namespace

int main() {
    std::vector<std::uint32_t> source(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
        source[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFFu;
    }
    std::vector<std::uint32_t> destination(kPixels, 0);
    CPlasmaRoutine plasma;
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
    const double renderNs = Median(renderTimes);
    const double copyNs = Median(copyTimes);
    std::printf("picture      %d x %d (%zu bytes)\n", kWidth, kHeight,
                kPixels * sizeof(std::uint32_t));
    std::printf("render       %.1f us (median of %d batches of %d)\n", renderNs / 1000.0, kBatches,
                kIterations);
    std::printf("memcpy       %.1f us\n", copyNs / 1000.0);
    std::printf("ratio        %.2fx (target <= 10x)\n", renderNs / copyNs);
    return 0;
}
