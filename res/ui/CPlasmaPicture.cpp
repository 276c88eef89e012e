/*
 * Holds a picture in two equally sized copies and, on each tick, renders plasma from the first
 * into the second, the one Draw paints; Create has to run first.
 */
#include "res/ui/CPlasmaPicture.h"

#include <QImage>
#include <QPainter>

CPlasmaPicture::CPlasmaPicture(int width, int height, QPoint at)
    : m_width(width), m_height(height), m_at(at) {}

void CPlasmaPicture::Create(const QImage& picture, int blendLevel) {
    m_source.CreateFromPicture(picture, m_width, m_height);
    m_shown.CreateFromPicture(picture, m_width, m_height);
    m_plasma.Create(m_width, m_height);
    m_plasma.m_nBlendLevel = blendLevel;
}

bool CPlasmaPicture::Tick() {
    // False tells the caller that no new frame was made.
    if (!m_source.GetBits() || !m_shown.GetBits()) {
        return false;
    }
    // The source copy is never written, so every frame is blended over the
    // unchanged picture.
    m_plasma.Render(m_source.GetBits(), m_shown.GetBits(), m_width, m_height, m_width);
    return true;
}

void CPlasmaPicture::Draw(QPainter& painter) {
    m_shown.Draw(painter, m_at);
}
