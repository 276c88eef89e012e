#pragma once

#include "effects/PlasmaBlend.h"

#include <array>
#include <cstdint>
#include <memory>

// A moving plasma of colours, blended over a picture once per timer tick.
// Pixels are 32-bit values with blue in the low byte, then green, then red.
class CPlasmaRoutine {
public:
    CPlasmaRoutine();
    virtual ~CPlasmaRoutine();
    CPlasmaRoutine(const CPlasmaRoutine&) = delete;
    CPlasmaRoutine& operator=(const CPlasmaRoutine&) = delete;

    // Prepares a frame of width x height and computes the first frame.
    void Create(int width, int height);
    // Blends the current frame over source into destination, then computes
    // the next frame. Both arrays hold rowLength pixels per row.
    void Render(const std::uint32_t* source, std::uint32_t* destination, int pictureWidth,
                int pictureHeight, int rowLength);

    int m_nBlendLevel = 255;

    // The blend runs on the quickest path the processor offers; every path
    // gives the same pixels. False, keeping the current path, when the
    // processor or the build cannot run the one asked for.
    bool SetBlendPath(PlasmaBlend::Path path);
    PlasmaBlend::Path GetBlendPath() const { return m_blendPath; }

    // Read access for checks and tools.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const std::uint8_t* GetFrame() const { return m_frame.get(); }
    const std::array<std::uint32_t, 256>& GetPalette() const { return m_palette; }
    const std::array<std::int32_t, 256>& GetCosineTable() const { return m_cosine; }
    std::array<std::uint8_t, 4> GetPhases() const { return {m_a1, m_a2, m_a3, m_a4}; }

private:
    void BuildCosineTable();
    void BuildPalette();
    void FillGradient(std::uint32_t fromColour, std::uint32_t toColour, int steps, int firstEntry);
    void NextFrame();
    void BlendRows(const std::uint32_t* source, std::uint32_t* destination, int rows, int columns,
                   int rowLength) const;
    void BlendRowsWeighted(const std::uint32_t* source, std::uint32_t* destination, int rows,
                           int columns, int rowLength);

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::unique_ptr<std::uint8_t[]> m_frame;
    // Low byte of the sum of the two column waves per column, refreshed by each frame.
    std::unique_ptr<std::uint8_t[]> m_columnSums;
    // Low byte of the sum of the two row waves per row, likewise.
    std::unique_ptr<std::uint8_t[]> m_rowSums;
    // Palette colours times the blend level: red and blue in the low half, green in the high.
    std::array<std::uint64_t, 256> m_weightedPalette{};
    // The weighted colours of the row being blended.
    std::unique_ptr<std::uint64_t[]> m_rowColours;
    std::array<std::uint32_t, 256> m_palette{};
    std::array<std::int32_t, 256> m_cosine{};
    std::array<std::uint32_t, 16> m_stops{};
    std::uint8_t m_a1 = 0, m_a2 = 0, m_a3 = 0, m_a4 = 0;
    std::int32_t m_columnStep3 = 1;
    std::int32_t m_columnStep4 = 2;
    std::int32_t m_rowStep1 = 1;
    std::int32_t m_rowStep2 = 2;
    std::int32_t m_frameStep3 = -1;
    std::int32_t m_frameStep4 = 3;
    std::int32_t m_frameStep1 = 1;
    std::int32_t m_frameStep2 = -2;
    PlasmaBlend::Path m_blendPath = PlasmaBlend::Fastest();
};
