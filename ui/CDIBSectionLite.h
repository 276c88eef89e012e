#pragma once

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <vector>

class QPainter;

// A picture as a 32-bit pixel array that the program writes to and draws.
// Each pixel holds blue in the low byte, then green, then red, then 0; rows
// run from the top of the picture down and follow one another without gaps.
class CDIBSectionLite {
public:
    CDIBSectionLite() = default;

    // Replaces the held pixels with the picture scaled to width x height.
    // Fails, leaving the component empty, for an empty picture or size.
    bool CreateFromPicture(const QImage& picture, int width, int height);

    std::uint32_t* GetBits() { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    const std::uint32_t* GetBits() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Draws the pixel array 1:1, upright, with its top-left corner at point.
    void Draw(QPainter& painter, QPoint point);

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
    // What is handed to the painter: the pixels with their fourth byte set,
    // since Qt expects opaque 32-bit pixels to carry 0xFF there.
    QImage m_shown;
};
