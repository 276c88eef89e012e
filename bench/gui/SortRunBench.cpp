// A whole sort through the desktop program's windows, or a long log alone.
//
//   bench_gui_sort run SOURCE TARGET   prints the run's time, its line count and the longest
//                                      stall of the user-interface thread
//   bench_gui_sort log LINES           prints what a log of that many lines costs in memory
#include "app/CTunebriskDlg.h"
#include "pages/CLogModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// How long the run page is left on the screen before Start is pressed.
constexpr int kSettleMs = 300;

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int RunSort(const QString& source, const QString& target) {
    CTunebriskDlg window;
    window.show();
    window.OnStart();
    window.GetSourcesPage().AddSource(source, CxFirstDlg::Folder);
    window.GetSourcesPage().GetButton(1012)->click();
    window.GetSettingsPage().m_strTargetFolder = target;
    window.GetSettingsPage().UpdateData(false);
    window.GetSettingsPage().GetButton(1012)->click();
    CxThirdDlg& page = window.GetRunPage();

    // The event loop's latency: a 10 ms timer whose ticks should come 10 ms apart.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->button(QMessageBox::No)->click();
        }
    });
    // A user scrolling back through the log while it fills: a wheel step up
    // every 50 ms, each handled, and the next batch brings the newest line
    // back into view.
    QTableView* list = page.GetLogList();
    QTimer scroller;
    QObject::connect(&scroller, &QTimer::timeout, [list] {
        const QPointF at(list->viewport()->width() / 2.0, list->viewport()->height() / 2.0);
        QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &wheel);
    });
    QElapsedTimer run;
    auto press = [&] {
        sinceTick.start();
        probe.start(10);
        scroller.start(50);
        run.start();
        page.GetButton(1015)->click();
    };
    // Start is pressed as a user would press it: once the page is on the
    // screen and drawn, not while its first frame is still being made.
    QTimer exposed;
    QObject::connect(&exposed, &QTimer::timeout, [&] {
        if (page.windowHandle() && page.windowHandle()->isExposed()) {
            exposed.stop();
            QTimer::singleShot(kSettleMs, press);
        }
    });
    exposed.start(1);
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (page.GetStartCaption() == CxThirdDlg::kNextCaption) {
            QApplication::quit();
        }
    });
    done.start(1);
    QApplication::exec();
    const double seconds = static_cast<double>(run.nsecsElapsed()) / 1e9;
    std::printf("gui run: %.3f s, %d log lines, longest event-loop gap %lld ms (timer 10 ms)\n",
                seconds, page.GetLog().GetLineCount(), static_cast<long long>(longestGap));
    return 0;
}

int FillLog(int lines) {
    QTableView view;
    CLogModel model(QStringLiteral("整理报告"), &view);
    view.setModel(&model);
    view.show();
    const long before = ResidentKiB();
    for (int i = 0; i < lines; ++i) {
        const std::string n = std::to_string(i);
        model.Post("移动文件 \"/home/user/Music/Some Artist " + n + "/An Album/Track " + n +
                   ".mp3\" 到 \"/home/user/Sorted/Some Artist " + n + "\" 成功");
        if (i % 2500 == 2499) {
            model.Flush();
            view.scrollToBottom();
            QApplication::processEvents();
        }
    }
    model.Flush();
    view.scrollToBottom();
    QApplication::processEvents();
    const long after = ResidentKiB();
    std::printf("log of %d lines: %.1f MB more resident memory\n", model.GetLineCount(),
                static_cast<double>(after - before) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run" && argc == 4) {
        return RunSort(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    }
    if (mode == "log" && argc == 3) {
        return FillLog(std::stoi(argv[2]));
    }
    std::fprintf(stderr, "usage: bench_gui_sort run SOURCE TARGET | log LINES\n");
    return 2;
}
