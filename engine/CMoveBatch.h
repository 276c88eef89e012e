#pragma once

#include "engine/CMoveDecision.h"
#include "engine/CTargetFileSystem.h"
#include "engine/MoveOutcome.h"
#include "engine/TrackEntry.h"

#include <cstddef>
#include <functional>
#include <vector>

// Takes each entry's move step and tells its outcome, in the order of the
// entries, as the outcome really is: while a move waits to be settled
// (CTargetFileSystem::Settle), its report and those of every later entry are
// held, and all are told once the file system has settled them: when it says
// enough wait, when many entries are held, and at the end. A move that
// fails as it is settled takes the fallback then, as any failed planned move
// does; it finds the fallback folder as the later moves have left it.
class CMoveBatch {
public:
    using Report = std::function<void(const TrackEntry&, const MoveOutcome&)>;

    CMoveBatch(CTargetFileSystem& fileSystem, CMoveDecision& decision, Report report);
    CMoveBatch(const CMoveBatch&) = delete;
    CMoveBatch& operator=(const CMoveBatch&) = delete;

    // The move step of one entry; the entry must live until it is told.
    void Move(const TrackEntry& entry);
    // Settles what waits and tells every entry still held.
    void Finish();

private:
    struct Held {
        const TrackEntry* entry = nullptr;
        MoveOutcome outcome;
        bool waits = false;
    };

    // The outcome of a move that waited, now that it is settled.
    void Settled(const TrackEntry& entry, MoveOutcome& outcome,
                 const CTargetFileSystem::SettledMove& settled);
    // Settles a move of the fallback that waits at once.
    void SettleFallback(MoveOutcome& outcome);

    CTargetFileSystem& m_fileSystem;
    CMoveDecision& m_decision;
    Report m_report;
    std::vector<Held> m_held;
};
