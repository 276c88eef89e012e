#pragma once

#include "effects/CPlasmaRoutine.h"
#include "res/ui/CDIBSectionLite.h"

#include <QPoint>
#include <QRect>

class QImage;
class QPainter;

// A picture with the plasma blended over it, as the introduction window and
// the About box show it: an untouched copy of the picture, the copy that is
// drawn, and the routine that blends one into the other on every tick.
class CPlasmaPicture {
public:
    CPlasmaPicture(int width, int height, QPoint at);

    // Makes both copies of the picture and the first plasma frame.
    void Create(const QImage& picture, int blendLevel);
    // Blends the next frame into the shown copy; false when there is no picture.
    bool Tick();
    void Draw(QPainter& painter);

    QRect GetRect() const { return QRect(m_at, QSize(m_width, m_height)); }
    const CDIBSectionLite& GetShown() const { return m_shown; }

private:
    int m_width;
    int m_height;
    QPoint m_at;
    CDIBSectionLite m_source;
    CDIBSectionLite m_shown;
    CPlasmaRoutine m_plasma;
};
