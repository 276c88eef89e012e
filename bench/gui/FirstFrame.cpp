// Starts the introduction window and reports when its first animated frame
// has been painted: the time since main() began and, when the launch time is
// given as nanoseconds since the epoch, the time since launch.

#include "app/CTunebriskDlg.h"
#include "ui/CPlasmaPicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::int64_t NowSinceEpochNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// Watches the window's paint events for the first one that shows a tinted picture.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(CTunebriskDlg& window) : m_window(window) {
        const CDIBSectionLite& shown = window.GetShownPicture();
        m_still.assign(shown.GetBits(), shown.GetBits() + Size());
        // The picture is a widget of its own inside the window, and paints
        // itself: its paint events are the ones to watch.
        m_picture = window.findChild<CPlasmaPicture*>();
        if (m_picture != nullptr) {
            m_picture->installEventFilter(this);
        }
    }

    std::int64_t FrameAtNs() const { return m_frameAtNs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_picture && event->type() == QEvent::Paint && m_frameAtNs == 0 &&
            IsTinted()) {
            // Taken once the paint has been flushed to the screen.
            QTimer::singleShot(0, this, [this] {
                m_frameAtNs = NowSinceEpochNs();
                QApplication::quit();
            });
            m_frameAtNs = -1;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::size_t Size() const {
        const CDIBSectionLite& shown = m_window.GetShownPicture();
        return static_cast<std::size_t>(shown.GetWidth()) * shown.GetHeight();
    }

    bool IsTinted() const {
        const std::uint32_t* bits = m_window.GetShownPicture().GetBits();
        return !std::equal(m_still.begin(), m_still.end(), bits);
    }

    CTunebriskDlg& m_window;
    CPlasmaPicture* m_picture = nullptr;
    std::vector<std::uint32_t> m_still;
    std::int64_t m_frameAtNs = 0;
};

} // namespace

int main(int argc, char** argv) {
    const std::int64_t mainAtNs = NowSinceEpochNs();
    const std::int64_t launchAtNs = argc > 1 ? std::strtoll(argv[1], nullptr, 10) : 0;
    QApplication app(argc, argv);
    CTunebriskDlg window;
    FirstFrameWatch watch(window);
    window.show();
    QTimer::singleShot(5000, &app, [] { QApplication::exit(1); });
    if (QApplication::exec() != 0 || watch.FrameAtNs() <= 0) {
        std::fprintf(stderr, "no animated frame within 5 s\n");
        return 1;
    }
    std::printf("first animated frame: %.1f ms after main()\n",
                static_cast<double>(watch.FrameAtNs() - mainAtNs) / 1e6);
    if (launchAtNs > 0) {
        std::printf("first animated frame: %.1f ms after launch\n",
                    static_cast<double>(watch.FrameAtNs() - launchAtNs) / 1e6);
    }
    return 0;
}
