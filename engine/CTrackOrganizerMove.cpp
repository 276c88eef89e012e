#include "engine/CCompanionPlan.h"
#include "engine/CJournalledTargetFileSystem.h"
#include "engine/CMoveBatch.h"
#include "engine/CMoveDecision.h"
#include "engine/CRealTargetFileSystem.h"
#include "engine/CSourceLookAhead.h"
#include "engine/CTrackOrganizer.h"
#include "journal/CJournalWriter.h"
#include "platform/FileSystem.h"

#include <optional>

namespace fs = std::filesystem;

namespace {

// A look-up waits for the volume, not for the processor, and the moves need
// one source a move: a few threads stay well ahead of them.
constexpr std::size_t kSourceLookThreads = 4;

} // namespace

void CTrackOrganizer::MoveTracks(const MoveReport& afterEach) {
    CRealTargetFileSystem disk(true);
    const MoveReport report = [this, &afterEach](const TrackEntry& entry,
                                                 const MoveOutcome& outcome) {
        PostLog(FormatMoveLine(entry.sourcePath, outcome));
        if (!outcome.Succeeded()) {
            ReportMoveFailed(entry, outcome);
        }
        if (afterEach) {
            afterEach(entry, outcome);
        }
    };
    if (m_journal == nullptr) {
        MoveTracks(disk, report);
        return;
    }
    CJournalledTargetFileSystem journalled(disk, *m_journal, m_pendingMoves);
    // A journal that cannot take a record would let files move unrecorded:
    // the run ends after the file at hand.
    MoveTracks(journalled, [this, &report](const TrackEntry& entry, const MoveOutcome& outcome) {
        report(entry, outcome);
        if (m_journal->Failed()) {
            RequestStop();
        }
    });
}

void CTrackOrganizer::MoveTracks(CTargetFileSystem& fileSystem, const MoveReport& report) {
    MoveTracks(
        fileSystem, report,
        [this](const CompanionOutcome& outcome) { PostLog(FormatCompanionLine(outcome)); }, false);
}

void CTrackOrganizer::MoveTracks(CTargetFileSystem& fileSystem, const MoveReport& report,
                                 const CompanionReport& companionReport, bool dryRun) {
    CMoveDecision decision(fileSystem, GetTargetBase());
    decision.Prepare();
    std::optional<CCompanionPlan> companions;
    if (m_companions) {
        companions.emplace(&m_quietFolders);
    }
    CSourceLookAhead lookAhead(
        [this](std::size_t index) -> const platform::NativeText* {
            const TrackEntry* entry = m_trackList.GetTrackAt(index);
            return entry == nullptr ? nullptr : &entry->sourcePath;
        },
        m_sourceLookDepth, kSourceLookThreads, {},
        m_sourceLookAtOnce ? std::chrono::nanoseconds(0) : CSourceLookAhead::kSlowMove);
    CMoveBatch moves(fileSystem, decision,
                     [&report, &companions](const TrackEntry& entry, const MoveOutcome& outcome) {
                         report(entry, outcome);
                         if (companions) {
                             companions->AddSong(entry, outcome);
                         }
                     });
    std::size_t index = 0;
    for (const TrackEntry* entry = m_trackList.GetFirstTrack(); entry != nullptr;
         entry = m_trackList.GetNextTrack(), ++index) {
        if (IsStopRequested()) {
            break;
        }
        lookAhead.MovingTo(index);
        moves.Move(*entry);
    }
    // Copies already made are settled and told even when the run stops.
    moves.Finish();
    if (IsStopRequested()) {
        return;
    }
    // The songs first: where the companions go depends on where all of them went.
    if (companions) {
        MoveCompanions(fileSystem, decision, *companions, companionReport, dryRun);
    }
}

bool CTrackOrganizer::CreateFolder(const fs::path& path) {
    const fs::path parent = path.parent_path();
    if (!platform::PathExists(parent) && !platform::CreateOneFolder(parent)) {
        return false;
    }
    if (platform::PathExists(path)) {
        return true;
    }
    // Another program may make the same folder between the check and the
    // creation; the folder is there all the same.
    return platform::CreateOneFolder(path) || platform::PathExists(path);
}
