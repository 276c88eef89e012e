#include "effects/CPlasmaRoutine.h"

#include "effects/MulDiv.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Angle step of the wave table: 6.28318 / 128, a shade below 2 pi / 128, so one
// period of the table is slightly longer than 128 entries. The exact value
// fixes which entries reach the extremes, so it must not be "corrected".
constexpr double kCosineStep = 0.04908734375;
constexpr double kCosineAmplitude = 30.0;

// Colours in the colour-reference layout: red in the low byte, then green, then blue.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kCyan = 0xFFFF00;

constexpr int kSegmentLength = 32;

std::int32_t Channel(std::uint32_t colour, int shift) {
    return static_cast<std::int32_t>((colour >> shift) & 0xFFu);
}

// One channel of the blend, ((c - s) * level + s * 256) >> 8 kept to a byte.
// Only bits 8 to 15 of the signed 32-bit sum reach the byte, and those bits are
// the same in wrapping unsigned arithmetic, which also cannot overflow.
std::uint32_t BlendChannel(std::uint32_t c, std::uint32_t s, std::uint32_t level) {
    return (((c - s) * level + (s << 8)) >> 8) & 0xFFu;
}

constexpr std::uint32_t kRedBlueMask = 0x00FF00FFu;
constexpr std::uint32_t kGreenMask = 0x0000FF00u;
constexpr std::uint32_t kFourthByteMask = 0xFF000000u;

void BlendWeightedRow(const std::uint32_t* source, std::uint32_t* destination,
                      const std::uint64_t* colours, int columns, std::uint32_t sourceWeight) {
    for (int x = 0; x < columns; ++x) {
        const std::uint32_t s = source[x];
        const std::uint64_t c = colours[x];
        const std::uint32_t redBlue =
            (((s & kRedBlueMask) * sourceWeight + static_cast<std::uint32_t>(c)) >> 8) &
            kRedBlueMask;
        const std::uint32_t green =
            (((s & kGreenMask) * sourceWeight + static_cast<std::uint32_t>(c >> 32)) >> 8) &
            kGreenMask;
        destination[x] = (destination[x] & kFourthByteMask) | redBlue | green;
    }
}

void AddToRow(std::uint8_t* row, const std::uint8_t* columnSums, std::uint8_t rowSum, int width) {
    for (int x = 0; x < width; ++x) {
        row[x] = static_cast<std::uint8_t>(rowSum + columnSums[x]);
    }
}

} // namespace

CPlasmaRoutine::CPlasmaRoutine()
    : m_stops{kBlack, kBlue, kBlue, kGreen, kGreen, kCyan, kCyan, kCyan,
              kCyan,  kCyan, kCyan, kGreen, kGreen, kBlue, kBlue, kBlack} {}

CPlasmaRoutine::~CPlasmaRoutine() = default;

void CPlasmaRoutine::Create(int width, int height) {
    m_frame.reset();
    m_columnSums.reset();
    m_rowSums.reset();
    m_rowColours.reset();
    const int w = width > 0 ? width : 0;
    const int h = height > 0 ? height : 0;
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    m_frame = std::make_unique<std::uint8_t[]>(size);
    m_columnSums = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(w));
    m_rowSums = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(h));
    m_rowColours = std::make_unique<std::uint64_t[]>(static_cast<std::size_t>(w));
    m_height = h;
    m_width = w;
    BuildCosineTable();
    BuildPalette();
    NextFrame();
}

void CPlasmaRoutine::Render(const std::uint32_t* source, std::uint32_t* destination,
                            [[maybe_unused]] int pictureWidth, int pictureHeight, int rowLength) {
    const int rows = m_height < pictureHeight ? m_height : pictureHeight;
    const int columns = m_width < rowLength ? m_width : rowLength;
    if (rows > 0 && columns > 0 && source != nullptr && destination != nullptr) {
        if (m_nBlendLevel >= 0 && m_nBlendLevel <= 256) {
            const PlasmaBlend::Job job{m_frame.get(), m_width,     m_palette.data(),
                                       source,        destination, rows,
                                       columns,       rowLength,   m_nBlendLevel};
            if (!PlasmaBlend::Run(m_blendPath, job)) {
                BlendRowsWeighted(source, destination, rows, columns, rowLength);
            }
        } else {
            BlendRows(source, destination, rows, columns, rowLength);
        }
    }
    NextFrame();
}

bool CPlasmaRoutine::SetBlendPath(PlasmaBlend::Path path) {
    if (!PlasmaBlend::Supports(path)) {
        return false;
    }
    m_blendPath = path;
    return true;
}

// The blend channel by channel, for a level outside 0 to 256 set by a caller.
void CPlasmaRoutine::BlendRows(const std::uint32_t* source, std::uint32_t* destination, int rows,
                               int columns, int rowLength) const {
    const auto level = static_cast<std::uint32_t>(m_nBlendLevel);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* indices = m_frame.get() + static_cast<std::size_t>(y) * m_width;
        const std::size_t rowStart = static_cast<std::size_t>(y) * rowLength;
        const std::uint32_t* src = source + rowStart;
        std::uint32_t* dst = destination + rowStart;
        for (int x = 0; x < columns; ++x) {
            const std::uint32_t c = m_palette[indices[x]];
            const std::uint32_t s = src[x];
            const std::uint32_t blue = BlendChannel(c & 0xFFu, s & 0xFFu, level);
            const std::uint32_t green = BlendChannel((c >> 8) & 0xFFu, (s >> 8) & 0xFFu, level);
            const std::uint32_t red = BlendChannel((c >> 16) & 0xFFu, (s >> 16) & 0xFFu, level);
            dst[x] = (dst[x] & 0xFF000000u) | (red << 16) | (green << 8) | blue;
        }
    }
}

// For a level from 0 to 256 the blend equals (c x level + s x (256 - level)) / 256
// rounded down, and each channel's numerator stays below 65536, so red and blue
// share one 32-bit value in two 16-bit lanes and green takes a second one. The
// palette colours are weighted once per call; each row first looks its colours
// up and then blends in a loop the compiler can vectorise.
void CPlasmaRoutine::BlendRowsWeighted(const std::uint32_t* source, std::uint32_t* destination,
                                       int rows, int columns, int rowLength) {
    const auto level = static_cast<std::uint32_t>(m_nBlendLevel);
    const std::uint32_t sourceWeight = 256 - level;
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        const std::uint64_t redBlue = (m_palette[i] & kRedBlueMask) * level;
        const std::uint64_t green = (m_palette[i] & kGreenMask) * level;
        m_weightedPalette[i] = redBlue | (green << 32);
    }
    std::uint64_t* colours = m_rowColours.get();
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* indices = m_frame.get() + static_cast<std::size_t>(y) * m_width;
        for (int x = 0; x < columns; ++x) {
            colours[x] = m_weightedPalette[indices[x]];
        }
        const std::size_t rowStart = static_cast<std::size_t>(y) * rowLength;
        BlendWeightedRow(source + rowStart, destination + rowStart, colours, columns, sourceWeight);
    }
}

void CPlasmaRoutine::BuildCosineTable() {
    for (int i = 0; i < 256; ++i) {
        m_cosine[i] = static_cast<std::int32_t>(kCosineAmplitude * std::cos(i * kCosineStep));
    }
}

void CPlasmaRoutine::BuildPalette() {
    for (int k = 0; k < 8; ++k) {
        FillGradient(m_stops[2 * k], m_stops[2 * k + 1], kSegmentLength, k * kSegmentLength);
    }
}

void CPlasmaRoutine::FillGradient(std::uint32_t fromColour, std::uint32_t toColour, int steps,
                                  int firstEntry) {
    for (int i = 0; i < steps; ++i) {
        std::uint32_t entry = 0;
        // The stops hold red at shift 0 and blue at shift 16; the palette the other way round.
        for (int shift = 0; shift <= 16; shift += 8) {
            const std::int32_t from = Channel(fromColour, shift);
            const std::int32_t difference = Channel(toColour, shift) - from;
            const std::int32_t sign = (difference > 0) - (difference < 0);
            const std::int32_t value = from + sign * MulDiv(i, std::abs(difference), steps);
            entry |= (static_cast<std::uint32_t>(value) & 0xFFu) << (16 - shift);
        }
        const int index = firstEntry + i;
        if (index >= 0 && index < 256) {
            m_palette[index] = entry;
        }
    }
}

void CPlasmaRoutine::NextFrame() {
    // The column waves restart from the same phases on every row, so their sum
    // depends on the column alone, and the row waves' sum on the row alone;
    // each is worked out once per frame. Only the low 8 bits of the four-wave
    // sum are kept, so byte sums suffice. The positions are kept in locals
    // while the sums are written, which could otherwise alias them.
    std::uint8_t p3 = m_a3;
    std::uint8_t p4 = m_a4;
    std::uint8_t* columnSums = m_columnSums.get();
    for (int x = 0; x < m_width; ++x) {
        columnSums[x] = static_cast<std::uint8_t>(m_cosine[p3] + m_cosine[p4]);
        p3 = static_cast<std::uint8_t>(p3 + m_columnStep3);
        p4 = static_cast<std::uint8_t>(p4 + m_columnStep4);
    }
    std::uint8_t p1 = m_a1;
    std::uint8_t p2 = m_a2;
    std::uint8_t* rowSums = m_rowSums.get();
    for (int y = 0; y < m_height; ++y) {
        rowSums[y] = static_cast<std::uint8_t>(m_cosine[p1] + m_cosine[p2]);
        p1 = static_cast<std::uint8_t>(p1 + m_rowStep1);
        p2 = static_cast<std::uint8_t>(p2 + m_rowStep2);
    }
    const PlasmaBlend::Fill fill{m_frame.get(), m_width, m_height, rowSums, columnSums};
    if (!PlasmaBlend::Run(m_blendPath, fill)) {
        for (int y = 0; y < m_height; ++y) {
            AddToRow(m_frame.get() + static_cast<std::size_t>(y) * m_width, columnSums, rowSums[y],
                     m_width);
        }
    }
    m_a1 = static_cast<std::uint8_t>(m_a1 + m_frameStep1);
    m_a2 = static_cast<std::uint8_t>(m_a2 + m_frameStep2);
    m_a3 = static_cast<std::uint8_t>(m_a3 + m_frameStep3);
    m_a4 = static_cast<std::uint8_t>(m_a4 + m_frameStep4);
}
