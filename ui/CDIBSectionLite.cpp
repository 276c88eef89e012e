/*
 * Holds a picture as a plain pixel array and paints it. CreateFromPicture scales the source and
 * stores it with the fourth byte cleared; Draw copies the array into a QImage with that byte set.
 * The copy is made on each Draw, so changes written through GetBits show up the next time.
 */
#include "ui/CDIBSectionLite.h"

#include <QPainter>
#include <cstddef>

namespace {

constexpr std::uint32_t kColourBits = 0x00FFFFFFu;
constexpr std::uint32_t kOpaque = 0xFF000000u;

} // namespace

bool CDIBSectionLite::CreateFromPicture(const QImage& picture, int width, int height) {
    // The old state goes first and the size is set last, so a failure on the way leaves width,
    // height and pixels empty.
    m_pixels.clear();
    m_shown = QImage();
    m_width = 0;
    m_height = 0;
    if (picture.isNull() || width <= 0 || height <= 0) {
        return false;
    }
    const QImage scaled =
        picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    // QImage returns a null image of size 0 x 0 when it cannot allocate the scaled copy.
    if (scaled.width() != width || scaled.height() != height) {
        return false;
    }
    m_shown = QImage(width, height, QImage::Format_RGB32);
    if (m_shown.isNull()) {
        return false;
    }
    m_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(scaled.constScanLine(y));
        std::uint32_t* out = m_pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            out[x] = row[x] & kColourBits;
        }
    }
    m_width = width;
    m_height = height;
    return true;
}

void CDIBSectionLite::Draw(QPainter& painter, QPoint point) {
    if (m_pixels.empty()) {
        return;
    }
    for (int y = 0; y < m_height; ++y) {
        const std::uint32_t* in = m_pixels.data() + static_cast<std::size_t>(y) * m_width;
        auto* row = reinterpret_cast<std::uint32_t*>(m_shown.scanLine(y));
        for (int x = 0; x < m_width; ++x) {
            row[x] = in[x] | kOpaque;
        }
    }
    painter.drawImage(point, m_shown);
}
