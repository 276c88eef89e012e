/*
 * Links the organizer to the companion files: folders without any are noted during listing, and
 * the rest are moved after the songs.
 */
#include "engine/CCompanionMover.h"
#include "engine/CCompanionPlan.h"
#include "engine/CTrackOrganizer.h"
#include "journal/CJournalWriter.h"

void CTrackOrganizer::NoteCompanionFolder(const std::filesystem::path& folder,
                                          const std::vector<platform::FolderEntry>& entries) {
    // MoveTracks hands this set to the companion plan, so a folder noted here is known to hold
    // nothing of interest.
    if (!CCompanionPlan::MayHoldCompanions(entries)) {
        m_quietFolders.insert(folder.native());
    }
}

void CTrackOrganizer::MoveCompanions(CTargetFileSystem& fileSystem, CMoveDecision& decision,
                                     CCompanionPlan& plan, const CompanionReport& report,
                                     bool dryRun) {
    // A dry run passes no journal, which also switches off the failure check below.
    CJournalWriter* journal = dryRun ? nullptr : m_journal;
    CCompanionMover mover(fileSystem, decision, journal, dryRun, report);
    // As for the songs: a journal that cannot take a record ends the run
    // after the companion at hand.
    mover.Run(plan, [this, journal] {
        if (journal != nullptr && journal->Failed()) {
            RequestStop();
        }
        return !IsStopRequested();
    });
}
