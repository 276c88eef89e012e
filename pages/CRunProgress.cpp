/*
 * Carries a job's two counts from a worker to the progress bar and the window title. Post packs
 * them into one atomic word and Show draws the latest one. Begin saves the title that Set extends
 * and End puts back, and outside that pair Show does nothing.
 */
#include "pages/CRunProgress.h"

#include <QProgressBar>
#include <QWidget>
#include <algorithm>

namespace {

// The inner casts to unsigned keep a negative done from spreading its sign into the total's half.
std::uint64_t Pack(std::int32_t done, std::int32_t total) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(total)) << 32) |
           static_cast<std::uint32_t>(done);
}

} // namespace

void CRunProgress::Begin() {
    m_baseTitle = m_window.windowTitle();
    m_active = true;
    m_latest.store(Pack(0, 0));
    Set(0, 0);
}

void CRunProgress::Post(std::int32_t done, std::int32_t total) {
    m_latest.store(Pack(done, total), std::memory_order_relaxed);
}

void CRunProgress::Show() {
    if (!m_active) {
        return;
    }
    const std::uint64_t latest = m_latest.load(std::memory_order_relaxed);
    Set(static_cast<std::int32_t>(latest & 0xffffffffu), static_cast<std::int32_t>(latest >> 32));
}

void CRunProgress::End() {
    if (!m_active) {
        return;
    }
    // Drawn before the flag falls, so that the bar has the last total as its maximum when it is
    // filled.
    Show();
    m_active = false;
    if (m_bar) {
        m_bar->setValue(m_bar->maximum());
    }
    m_window.setWindowTitle(m_baseTitle);
}

void CRunProgress::Clear() {
    if (m_bar) {
        m_bar->setRange(0, 1);
        m_bar->setValue(0);
    }
}

QString CRunProgress::Title(const QString& base, int percent) {
    return base + QStringLiteral(" — %1%").arg(percent);
}

void CRunProgress::Set(std::int32_t done, std::int32_t total) {
    // A run that has found no file yet shows an empty bar, not a busy one.
    const std::int32_t maximum = std::max(total, 1);
    const std::int32_t value = std::clamp(done, 0, maximum);
    if (m_bar) {
        if (m_bar->maximum() != maximum) {
            m_bar->setMaximum(maximum);
        }
        m_bar->setValue(value);
    }
    // Widened because value * 100 would overflow 32 bits above some 21 million files; 1 of 3 gives
    // 33.
    const int percent = total > 0 ? static_cast<int>(std::int64_t{value} * 100 / total) : 0;
    m_window.setWindowTitle(Title(m_baseTitle, percent));
}
