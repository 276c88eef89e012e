#include "engine/CMoveBatch.h"

#include <utility>

namespace {

// Moves that need no settling but come after one that does are held too;
// past this many the waiting ones are settled, so that a long run of renames
// behind one copy does not keep the log standing still.
constexpr std::size_t kMostHeld = 256;

// The file is still at its source: the place it was moved to is taken back.
void Stayed(MoveOutcome& outcome) {
    outcome.place = MovePlace::None;
    outcome.destination.clear();
    outcome.shownFolder.clear();
}

} // namespace

CMoveBatch::CMoveBatch(CTargetFileSystem& fileSystem, CMoveDecision& decision, Report report)
    : m_fileSystem(fileSystem), m_decision(decision), m_report(std::move(report)) {}

void CMoveBatch::Move(const TrackEntry& entry) {
    const std::size_t waitingBefore = m_fileSystem.Unsettled();
    m_fileSystem.ExpectSong(entry.content);
    MoveOutcome outcome = m_decision.Decide(entry);
    m_fileSystem.ExpectSong(std::nullopt);
    const bool waits = m_fileSystem.Unsettled() > waitingBefore;
    if (!waits && m_held.empty()) {
        m_report(entry, outcome);
        return;
    }
    m_held.push_back({&entry, std::move(outcome), waits});
    if (m_fileSystem.ShouldSettle() || m_held.size() >= kMostHeld) {
        Finish();
    }
}

void CMoveBatch::Finish() {
    const std::vector<CTargetFileSystem::SettledMove> settled = m_fileSystem.Settle();
    std::size_t next = 0;
    for (Held& held : m_held) {
        if (held.waits) {
            // A file system owes one outcome to each move that waited; one
            // that is not told of counts as not made.
            const CTargetFileSystem::SettledMove missing{
                std::make_error_code(std::errc::operation_canceled), std::nullopt, std::nullopt};
            Settled(*held.entry, held.outcome, next < settled.size() ? settled[next] : missing);
            ++next;
        }
        m_report(*held.entry, held.outcome);
    }
    m_held.clear();
}

void CMoveBatch::Settled(const TrackEntry& entry, MoveOutcome& outcome,
                         const CTargetFileSystem::SettledMove& settled) {
    if (!settled.error) {
        return;
    }
    const MovePlace tried = outcome.place;
    Stayed(outcome);
    if (tried == MovePlace::Fallback) {
        outcome.fallbackReason = settled.error;
        return;
    }
    outcome.plannedReason = settled.error;
    const std::size_t waitingBefore = m_fileSystem.Unsettled();
    m_fileSystem.ExpectSong(entry.content);
    m_decision.Fallback(entry.sourcePath, outcome);
    m_fileSystem.ExpectSong(std::nullopt);
    if (m_fileSystem.Unsettled() > waitingBefore) {
        SettleFallback(outcome);
    }
}

void CMoveBatch::SettleFallback(MoveOutcome& outcome) {
    const std::vector<CTargetFileSystem::SettledMove> settled = m_fileSystem.Settle();
    const std::error_code error = settled.empty()
                                      ? std::make_error_code(std::errc::operation_canceled)
                                      : settled.front().error;
    if (error) {
        Stayed(outcome);
        outcome.fallbackReason = error;
    }
}
