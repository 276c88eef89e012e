#pragma once

#include "effects/CPlasmaRoutine.h"
#include "ui/CDIBSectionLite.h"

#include <QBasicTimer>
#include <QWidget>

class QImage;

// A picture with the plasma blended over it, as the introduction window and
// the About box show it: an untouched copy of the picture, the copy that is
// drawn, the routine that blends one into the other, and the 40 ms timer
// that does so. It covers exactly the picture's pixels in its window's client
// area and draws nothing but the picture, so the window around it keeps its
// own painting.
class CPlasmaPicture : public QWidget {
    Q_OBJECT

public:
    CPlasmaPicture(int width, int height, QPoint at, QWidget* parent);

    // Makes both copies of the picture and the first plasma frame.
    void Create(const QImage& picture, int blendLevel);
    // Starts the animation, or restarts its timer when it runs.
    void Start();
    void Stop();
    bool IsAnimating() const { return m_timer.isActive(); }

    // One animation step: blends the next frame into the shown copy and asks
    // for it to be drawn; false when there is no picture.
    bool Tick();

    const CDIBSectionLite& GetShown() const { return m_shown; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_width;
    int m_height;
    CDIBSectionLite m_source;
    CDIBSectionLite m_shown;
    CPlasmaRoutine m_plasma;
    QBasicTimer m_timer;
};
