/*
 * Blends a frame of palette colours over a picture, and fills such frames, with AVX2 or AVX-512
 * instructions. The two Run overloads check the path against the processor and the values against
 * what the vector code takes, then hand the work to one function per instruction set, which goes
 * row by row. The blend turns index bytes into colours, through a small buffer on AVX2 and by byte
 * permutes on AVX-512, and mixes them with the source in 16-bit lanes. Nothing is kept between
 * calls.
 */
#include "effects/PlasmaBlend.h"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

// The blend works on 16-bit lanes: red and blue of a pixel in one pair of
// lanes, green and the fourth byte in another. For a level from 0 to 256,
// (c - s) x level + s x 256 lies between 0 and 65280, so its low 16 bits, which
// wrapping 16-bit arithmetic gives exactly, are the whole value, and bits 8 to
// 15 are the blended byte. Each function carries its own instruction set, so the
// file builds for any x86-64 processor and the paths are chosen at run time.

#define PLASMA_AVX2 __attribute__((target("avx2")))
// Supports tests the AVX-512 features named here before this path runs, so the two lists have to
// change together.
#define PLASMA_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

namespace {

// Serves the pixels a row has left after its groups of eight and gives the same bytes as
// BlendEight. Level 0 yields s, level 256 yields c, and the top byte stays that of d.
std::uint32_t BlendPixel(std::uint32_t c, std::uint32_t s, std::uint32_t d, std::uint32_t level) {
    std::uint32_t result = d & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t cb = (c >> shift) & 0xFFu;
        const std::uint32_t sb = (s >> shift) & 0xFFu;
        // When cb is below sb the difference wraps, and adding sb << 8 brings the sum back into
        // range: cb = 10, sb = 20 and level 128 give -1280 + 5120 = 3840, and 3840 >> 8 is 15.
        result |= ((((cb - sb) * level + (sb << 8)) >> 8) & 0xFFu) << shift;
    }
    return result;
}

PLASMA_AVX2 __m256i BlendEight(__m256i c, __m256i s, __m256i d, __m256i level) {
    const __m256i lowBytes = _mm256_set1_epi32(0x00FF00FF);
    const __m256i redBlue = _mm256_mullo_epi16(
        _mm256_sub_epi16(_mm256_and_si256(c, lowBytes), _mm256_and_si256(s, lowBytes)), level);
    const __m256i green = _mm256_mullo_epi16(
        _mm256_sub_epi16(_mm256_srli_epi16(c, 8), _mm256_srli_epi16(s, 8)), level);
    // The shift pushes green and the fourth byte out of their lanes, which leaves blue x 256 and
    // red x 256 without a mask.
    const __m256i redBlueSum = _mm256_add_epi16(redBlue, _mm256_slli_epi16(s, 8));
    // Green already stands in the upper byte of its lane, so masking s gives green x 256 with no
    // shift.
    const __m256i greenSum = _mm256_add_epi16(green, _mm256_andnot_si256(lowBytes, s));
    const __m256i kept = _mm256_and_si256(d, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    // Red and blue come down to the low byte of their lanes, while the blended green is already at
    // bits 8 to 15. Its mask also drops the blended fourth byte, whose place is taken by the one
    // kept from d.
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_srli_epi16(redBlueSum, 8),
                        _mm256_and_si256(greenSum, _mm256_set1_epi32(0x0000FF00))),
        kept);
}

// Gathers are slow on many processors, so the colours of a stretch of the row
// are looked up one by one into a small buffer that the vector blend then reads.
PLASMA_AVX2 void BlendRowAvx2(const std::uint8_t* indices, const std::uint32_t* palette,
                              const std::uint32_t* source, std::uint32_t* destination, int columns,
                              int level) {
    constexpr int kStretch = 64;
    // The aligned load below faults without this alignment. Source and destination may start at
    // any pixel, so they use unaligned loads.
    alignas(32) std::uint32_t colours[kStretch];
    const __m256i levels = _mm256_set1_epi16(static_cast<short>(level));
    int x = 0;
    while (x + 8 <= columns) {
        // Rounded down to a multiple of 8, and at least 8 by the loop condition. For 100 columns
        // the passes take 64 and then 32 of the remaining 36, and the last 4 go to the plain loop.
        const int count = (columns - x < kStretch ? columns - x : kStretch) & ~7;
        for (int i = 0; i < count; ++i) {
            colours[i] = palette[indices[x + i]];
        }
        for (int i = 0; i < count; i += 8) {
            const __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(colours + i));
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x + i));
            auto* out = reinterpret_cast<__m256i*>(destination + x + i);
            _mm256_storeu_si256(out, BlendEight(c, s, _mm256_loadu_si256(out), levels));
        }
        x += count;
    }
    for (; x < columns; ++x) {
        destination[x] = BlendPixel(palette[indices[x]], source[x], destination[x],
                                    static_cast<std::uint32_t>(level));
    }
}

PLASMA_AVX2 void BlendAvx2(const PlasmaBlend::Job& job) {
    for (int y = 0; y < job.rows; ++y) {
        // Picture rows lie rowLength pixels apart but frame rows frameWidth bytes apart, so each
        // needs its own offset. The product is formed in size_t to keep it from overflowing an
        // int.
        const std::size_t pixels = static_cast<std::size_t>(y) * job.rowLength;
        BlendRowAvx2(job.frame + static_cast<std::size_t>(y) * job.frameWidth, job.palette,
                     job.source + pixels, job.destination + pixels, job.columns, job.level);
    }
}

// The palette split into one 256-byte table per channel, each held in four
// registers, so that byte permutes look up 64 pixels at a time.
struct ChannelTables {
    __m512i blue[4];
    __m512i green[4];
    __m512i red[4];
};

// Each permute uses the low seven bits of an index to pick one of 128 entries in two registers,
// and the top bit then chooses between the halves. Index 200 is 128 + 72, so it takes entry 72 of
// the high half.
PLASMA_AVX512 __m512i LookUp(__m512i indices, const __m512i (&table)[4]) {
    const __m512i low = _mm512_permutex2var_epi8(table[0], indices, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], indices, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
}

// The blue, green and red bytes of the first pixels of a group of 16.
PLASMA_AVX512 __mmask64 ColourBytes(int remaining) {
    const auto all = static_cast<__mmask64>(0x7777777777777777ull);
    // For 5 pixels the shift gives 20 low bits and the mask becomes 0x77777. With 16 or more the
    // shift would reach 64 bits, which is undefined, hence the separate case.
    return remaining >= 16 ? all : all & ((static_cast<__mmask64>(1) << (4 * remaining)) - 1u);
}

// One bit per index byte still in the row. Masked loads and stores do not touch memory outside
// their mask, so the last group may reach past the end of a row.
PLASMA_AVX512 __mmask64 IndexMask(int remaining) {
    return remaining >= 64 ? ~static_cast<__mmask64>(0)
                           : (static_cast<__mmask64>(1) << remaining) - 1u;
}

// Blends 16 pixels whose colours are given as red and blue lanes and green
// lanes. The fourth byte of each destination pixel is left out of the store.
PLASMA_AVX512 void BlendSixteen(__m512i redBlueColour, __m512i greenColour,
                                const std::uint32_t* source, std::uint32_t* destination,
                                __mmask64 colourBytes, __m512i level) {
    const __m512i lowBytes = _mm512_set1_epi32(0x00FF00FF);
    const __m512i s = _mm512_maskz_loadu_epi8(colourBytes, source);
    const __m512i redBlue =
        _mm512_mullo_epi16(_mm512_sub_epi16(redBlueColour, _mm512_and_si512(s, lowBytes)), level);
    const __m512i green =
        _mm512_mullo_epi16(_mm512_sub_epi16(greenColour, _mm512_srli_epi16(s, 8)), level);
    const __m512i redBlueSum =
        _mm512_srli_epi16(_mm512_add_epi16(redBlue, _mm512_slli_epi16(s, 8)), 8);
    const __m512i greenSum = _mm512_add_epi16(
        green, _mm512_and_si512(s, _mm512_set1_epi32(static_cast<int>(0xFF00FF00u))));
    // The mask takes byte 1 of each pixel from greenSum and the rest from redBlueSum, so the
    // blended green needs no shift down.
    const __m512i colour =
        _mm512_mask_blend_epi8(static_cast<__mmask64>(0x2222222222222222ull), redBlueSum, greenSum);
    _mm512_mask_storeu_epi8(destination, colourBytes, colour);
}

PLASMA_AVX512 void BlendRowAvx512(const std::uint8_t* indices, const ChannelTables& tables,
                                  const std::uint32_t* source, std::uint32_t* destination,
                                  int columns, __m512i level) {
    // Byte j of a group of 16 pixels goes to bytes 4j (blue) and 4j + 2 (red)
    // of its pixel lanes, and green to byte 4j of its own lanes.
    const __m512i redBluePlaces =
        _mm512_set_epi32(0x004F000F, 0x004E000E, 0x004D000D, 0x004C000C, 0x004B000B, 0x004A000A,
                         0x00490009, 0x00480008, 0x00470007, 0x00460006, 0x00450005, 0x00440004,
                         0x00430003, 0x00420002, 0x00410001, 0x00400000);
    const __m512i greenPlaces =
        _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    // Moves both places of each pixel on by 16: blue starts at 0x00, 0x10, 0x20, 0x30 and red at
    // 0x40 to 0x70. Bit 6 stays set for red, which is what selects the second register of the
    // permute.
    const __m512i nextGroup = _mm512_set1_epi32(0x00100010);
    // The unused bytes of the place tables are 0 and would fetch byte 0 of a register. These masks
    // clear them, so that each lane holds a plain value from 0 to 255.
    const auto redBlueBytes = static_cast<__mmask64>(0x5555555555555555ull);
    const auto firstBytes = static_cast<__mmask64>(0x1111111111111111ull);
    for (int x = 0; x < columns; x += 64) {
        const __m512i frame = _mm512_maskz_loadu_epi8(IndexMask(columns - x), indices + x);
        const __m512i blue = LookUp(frame, tables.blue);
        const __m512i green = LookUp(frame, tables.green);
        const __m512i red = LookUp(frame, tables.red);
        __m512i redBlueAt = redBluePlaces;
        __m512i greenAt = greenPlaces;
        // Seventy columns run four groups at x = 0 and one at x = 64, the latter with a mask for 6
        // pixels.
        for (int group = x; group < x + 64 && group < columns; group += 16) {
            const __m512i redBlueColour =
                _mm512_maskz_permutex2var_epi8(redBlueBytes, blue, redBlueAt, red);
            const __m512i greenColour = _mm512_maskz_permutexvar_epi8(firstBytes, greenAt, green);
            BlendSixteen(redBlueColour, greenColour, source + group, destination + group,
                         ColourBytes(columns - group), level);
            redBlueAt = _mm512_add_epi8(redBlueAt, nextGroup);
            greenAt = _mm512_add_epi8(greenAt, _mm512_set1_epi32(16));
        }
    }
}

PLASMA_AVX512 void LoadTable(const std::uint8_t* bytes, __m512i (&table)[4]) {
    for (int i = 0; i < 4; ++i) {
        table[i] = _mm512_loadu_si512(bytes + 64 * i);
    }
}

PLASMA_AVX512 void BlendAvx512(const PlasmaBlend::Job& job) {
    // Split once per blend, as the same tables serve every row.
    std::uint8_t bytes[3][256];
    for (int i = 0; i < 256; ++i) {
        bytes[0][i] = static_cast<std::uint8_t>(job.palette[i]);
        bytes[1][i] = static_cast<std::uint8_t>(job.palette[i] >> 8);
        bytes[2][i] = static_cast<std::uint8_t>(job.palette[i] >> 16);
    }
    ChannelTables tables;
    LoadTable(bytes[0], tables.blue);
    LoadTable(bytes[1], tables.green);
    LoadTable(bytes[2], tables.red);
    const __m512i level = _mm512_set1_epi16(static_cast<short>(job.level));
    for (int y = 0; y < job.rows; ++y) {
        const std::size_t pixels = static_cast<std::size_t>(y) * job.rowLength;
        BlendRowAvx512(job.frame + static_cast<std::size_t>(y) * job.frameWidth, tables,
                       job.source + pixels, job.destination + pixels, job.columns, level);
    }
}

PLASMA_AVX2 void FillAvx2(const PlasmaBlend::Fill& fill) {
    for (int y = 0; y < fill.height; ++y) {
        std::uint8_t* row = fill.frame + static_cast<std::size_t>(y) * fill.width;
        // Byte additions wrap at 256, which is the low byte a Fill asks for: 200 + 100 gives 44.
        const __m256i rowSum = _mm256_set1_epi8(static_cast<char>(fill.rowSums[y]));
        int x = 0;
        for (; x + 32 <= fill.width; x += 32) {
            const __m256i columns =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fill.columnSums + x));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                                _mm256_add_epi8(columns, rowSum));
        }
        for (; x < fill.width; ++x) {
            row[x] = static_cast<std::uint8_t>(fill.rowSums[y] + fill.columnSums[x]);
        }
    }
}

PLASMA_AVX512 void FillAvx512(const PlasmaBlend::Fill& fill) {
    for (int y = 0; y < fill.height; ++y) {
        std::uint8_t* row = fill.frame + static_cast<std::size_t>(y) * fill.width;
        const __m512i rowSum = _mm512_set1_epi8(static_cast<char>(fill.rowSums[y]));
        for (int x = 0; x < fill.width; x += 64) {
            const __mmask64 mask = IndexMask(fill.width - x);
            const __m512i columns = _mm512_maskz_loadu_epi8(mask, fill.columnSums + x);
            _mm512_mask_storeu_epi8(row + x, mask, _mm512_add_epi8(columns, rowSum));
        }
    }
}

} // namespace

bool PlasmaBlend::Supports(Path path) {
    // Makes the feature tests valid even if this runs before the start-up code has read the
    // processor's features. Repeated calls do no harm.
    __builtin_cpu_init();
    switch (path) {
    case Path::Portable:
        return true;
    case Path::Avx2:
        return __builtin_cpu_supports("avx2");
    case Path::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }
    return false;
}

PlasmaBlend::Path PlasmaBlend::Fastest() {
    if (Supports(Path::Avx512)) {
        return Path::Avx512;
    }
    return Supports(Path::Avx2) ? Path::Avx2 : Path::Portable;
}

bool PlasmaBlend::Run(Path path, const Job& job) {
    // Outside 0 to 256 a lane's true value can leave the 16-bit range: level 257 with c = 0 and s
    // = 255 gives -255. The caller answers for the arrays covering all rows and columns.
    if (path == Path::Portable || !Supports(path) || job.level < 0 || job.level > 256 ||
        job.rows <= 0 || job.columns <= 0 || job.frame == nullptr || job.palette == nullptr ||
        job.source == nullptr || job.destination == nullptr) {
        return false;
    }
    if (path == Path::Avx512) {
        BlendAvx512(job);
    } else {
        BlendAvx2(job);
    }
    return true;
}

bool PlasmaBlend::Run(Path path, const Fill& fill) {
    if (path == Path::Portable || !Supports(path) || fill.width <= 0 || fill.height <= 0 ||
        fill.frame == nullptr || fill.rowSums == nullptr || fill.columnSums == nullptr) {
        return false;
    }
    if (path == Path::Avx512) {
        FillAvx512(fill);
    } else {
        FillAvx2(fill);
    }
    return true;
}
