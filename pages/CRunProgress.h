#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

class QProgressBar;
class QWidget;

// The progress of the run page's job: the worker stores how many files are
// done of how many, as often as it likes and without waiting; the
// user-interface thread shows the latest pair in the bar and the window's
// title when it takes the log's lines, so that the page is redrawn no more
// often than the log is.
class CRunProgress {
public:
    // The bar and the window whose title shows the percentage; the title is
    // the window's own one, taken when a job begins.
    CRunProgress(QProgressBar* bar, QWidget& window) : m_bar(bar), m_window(window) {}

    // User-interface thread: an empty bar and the title with 0%.
    void Begin();
    // Any thread.
    void Post(std::int32_t done, std::int32_t total);
    // User-interface thread: shows the latest pair posted.
    void Show();
    // User-interface thread: a full bar and the window's own title again.
    void End();
    // User-interface thread: an empty bar, as before the first job.
    void Clear();

    // The title for a job that is done percent of the way.
    static QString Title(const QString& base, int percent);

private:
    void Set(std::int32_t done, std::int32_t total);

    QProgressBar* m_bar;
    QWidget& m_window;
    QString m_baseTitle;
    bool m_active = false;
    // The two counts in one word, so that a reader never sees the done of
    // one pair with the total of another.
    std::atomic<std::uint64_t> m_latest{0};
};
