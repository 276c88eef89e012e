#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Inputs and the plain blend formula shared by the plasma tests, so that every
// blend path is held against one written-out reference.
namespace plasma_reference {

// Pixels with every byte in use, the fourth one included, from a fixed seed.
inline std::vector<std::uint32_t> NoisyPixels(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint32_t> pixels(count);
    for (auto& pixel : pixels) {
        seed = seed * 1664525u + 1013904223u;
        pixel = seed;
    }
    return pixels;
}

// The blend written out as stated: signed 32-bit arithmetic, shifted, kept to a byte.
inline std::uint32_t ReferenceBlend(std::uint32_t colour, std::uint32_t source,
                                    std::uint32_t destination, int level) {
    std::uint32_t result = destination & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::int32_t c = static_cast<std::int32_t>((colour >> shift) & 0xFF);
        const std::int32_t s = static_cast<std::int32_t>((source >> shift) & 0xFF);
        const std::int32_t value = ((c - s) * level + s * 256) >> 8;
        result |= (static_cast<std::uint32_t>(value) & 0xFFu) << shift;
    }
    return result;
}

} // namespace plasma_reference
