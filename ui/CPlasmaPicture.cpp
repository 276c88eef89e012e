#include "ui/CPlasmaPicture.h"

#include <QImage>
#include <QPainter>
#include <QTimerEvent>

namespace {

constexpr int kTickMs = 40;

} // namespace

CPlasmaPicture::CPlasmaPicture(int width, int height, QPoint at, QWidget* parent)
    : QWidget(parent), m_width(width), m_height(height) {
    setGeometry(QRect(at, QSize(width, height)));
    // Every pixel is drawn on each tick, so nothing behind needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPlasmaPicture::Create(const QImage& picture, int blendLevel) {
    m_source.CreateFromPicture(picture, m_width, m_height);
    m_shown.CreateFromPicture(picture, m_width, m_height);
    m_plasma.Create(m_width, m_height);
    m_plasma.m_nBlendLevel = blendLevel;
}

void CPlasmaPicture::Start() {
    m_timer.start(kTickMs, this);
}

void CPlasmaPicture::Stop() {
    m_timer.stop();
}

bool CPlasmaPicture::Tick() {
    if (!m_source.GetBits() || !m_shown.GetBits()) {
        return false;
    }
    // The source copy is never written, so every frame is blended over the
    // unchanged picture.
    m_plasma.Render(m_source.GetBits(), m_shown.GetBits(), m_width, m_height, m_width);
    update();
    return true;
}

void CPlasmaPicture::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        Tick();
    }
    QWidget::timerEvent(event);
}

void CPlasmaPicture::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (!m_shown.GetBits()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    m_shown.Draw(painter, QPoint(0, 0));
}
