/*
 * Carries out the steps of a companion plan: moves files and whole folders to where the plan wants
 * them, and reports an outcome for each step it handles. A moved cue sheet or playlist goes on to
 * UpdateNames, which rewrites its song names from the plan's song moves and saves it through
 * WriteOver. When there is a journal, folder removals and rewrites are entered before they happen
 * and closed as done or refused afterwards. A dry run does neither.
 */
#include "engine/CCompanionMover.h"

#include "engine/CMoveDecision.h"
#include "engine/CompanionNames.h"
#include "engine/NameListRewrite.h"
#include "journal/CJournalWriter.h"
#include "platform/FileContent.h"
#include "platform/FileOverwrite.h"
#include "platform/FileStamp.h"
#include "platform/FolderSearch.h"
#include "platform/SmallFile.h"
#include "platform/VolumeTraits.h"

#include <utility>

namespace fs = std::filesystem;

namespace {

platform::NativeText Join(const platform::NativeText& folder, const platform::NativeText& name) {
    return (fs::path(folder) / name).native();
}

} // namespace

CCompanionMover::CCompanionMover(CTargetFileSystem& fileSystem, CMoveDecision& decision,
                                 CJournalWriter* journal, bool dryRun, Report report)
    : m_fileSystem(fileSystem), m_decision(decision), m_journal(journal), m_dryRun(dryRun),
      m_report(std::move(report)) {}

void CCompanionMover::Run(CCompanionPlan& plan, const KeepGoing& keepGoing) {
    for (const CCompanionPlan::Step& step : plan.Decide()) {
        // Asked between steps only, so a folder move once begun runs to its end. The steps left
        // over are not reported.
        if (!keepGoing()) {
            return;
        }
        switch (step.kind) {
        case CCompanionPlan::Step::Kind::MoveFile:
            MoveFile(step, plan);
            break;
        case CCompanionPlan::Step::Kind::MoveFolder:
            MoveFolder(step);
            break;
        case CCompanionPlan::Step::Kind::Leave:
            m_report({step.reason, step.source, {}, {}});
            break;
        }
    }
}

void CCompanionMover::MoveFile(const CCompanionPlan::Step& step, CCompanionPlan& plan) {
    // Starts as Failed, so a target folder that cannot be had and any error other than file_exists
    // need no branch of their own.
    CompanionOutcome outcome{CompanionEvent::Failed, step.source, step.folder, {}};
    CTargetFileSystem::Folder folder = 0;
    if (m_decision.FolderOf(step.folder, folder)) {
        const std::error_code ec = m_fileSystem.MoveCompanionInto(step.source, folder, step.name);
        const platform::NativeText destination = Join(step.folder, step.name);
        if (!ec) {
            outcome.event = CompanionEvent::Moved;
            outcome.destination = destination;
        } else if (ec == std::errc::file_exists) {
            // A file of the same name counts as AlreadyThere only if its content matches the
            // source; otherwise the name is Taken. In neither case are names updated.
            const bool same = SameFileContent(fs::path(destination), fs::path(step.source));
            outcome.event = same ? CompanionEvent::AlreadyThere : CompanionEvent::Taken;
        }
    }
    // Reported before the names are touched, so the outcome of an update follows that of its move.
    m_report(outcome);
    if (outcome.event == CompanionEvent::Moved) {
        UpdateNames(outcome, plan);
    }
}

void CCompanionMover::MoveFolder(const CCompanionPlan::Step& step) {
    CompanionOutcome outcome{CompanionEvent::Failed, step.source, step.folder, {}};
    const platform::NativeText destination = Join(step.folder, step.name);
    CTargetFileSystem::Folder parent = 0;
    CTargetFileSystem::Folder folder = 0;
    // A folder of that name already there is taken, whatever it holds: two
    // albums' scans are never mixed in one.
    if (platform::PathExists(fs::path(destination))) {
        outcome.event = CompanionEvent::Taken;
    } else if (m_decision.FolderOf(step.folder, parent) &&
               !m_fileSystem.OpenChild(parent, step.name, folder) &&
               MoveTree(fs::path(step.source), folder)) {
        outcome.event = CompanionEvent::Moved;
        outcome.destination = destination;
    }
    m_report(outcome);
}

// Every file below the source folder into the same place below folder; the
// source folders emptied on the way are removed. False when anything stayed.
bool CCompanionMover::MoveTree(const fs::path& source, CTargetFileSystem::Folder folder) {
    std::error_code ec;
    const std::vector<platform::FolderEntry> entries = platform::ListFolder(source, ec);
    if (ec) {
        return false;
    }
    bool all = true;
    for (const platform::FolderEntry& entry : entries) {
        const platform::NativeText path = (source / entry.name).native();
        if (entry.isRegular) {
            // The move stands to the left of all so that it still runs after an earlier failure;
            // one file that stays does not hold back the others.
            all = !m_fileSystem.MoveCompanionInto(path, folder, entry.name) && all;
        } else if (entry.isFolder && !entry.isSymlink) {
            CTargetFileSystem::Folder child = 0;
            all = !m_fileSystem.OpenChild(folder, entry.name, child) &&
                  MoveTree(fs::path(path), child) && all;
        } else {
            // A link or a device is never moved; it keeps its folder.
            all = false;
        }
    }
    // Subfolders were handled in the loop, so by now a fully moved tree has only this folder left
    // to remove.
    return all && RemoveEmptied(source);
}

bool CCompanionMover::RemoveEmptied(const fs::path& folder) {
    // Nothing has really left the folder, so it could not be removed. True lets the folders above
    // it count as moved as well.
    if (m_dryRun) {
        return true;
    }
    if (m_journal == nullptr) {
        return platform::RemoveEmptyFolder(folder);
    }
    // The intent has to be in the journal before the folder goes; if it cannot be entered, the
    // folder stays and the move counts as incomplete.
    const auto id = m_journal->RemoveIntent(folder.native());
    if (!id) {
        return false;
    }
    if (!platform::RemoveEmptyFolder(folder)) {
        m_journal->Refused(*id);
        return false;
    }
    m_journal->Done(*id);
    return true;
}

void CCompanionMover::UpdateNames(const CompanionOutcome& moved, CCompanionPlan& plan) {
    // The file name is kept as a path of its own: a view into a temporary
    // would dangle.
    const fs::path fileName = fs::path(moved.destination).filename();
    const platform::NativeView name = fileName.native();
    const bool cue = companion::IsCueSheet(name);
    if (!cue && !companion::IsPlaylist(name)) {
        return;
    }
    CompanionOutcome outcome{CompanionEvent::UpdateFailed, moved.source, moved.folder,
                             moved.destination};
    // A dry run moved nothing: the list is still at its source.
    const std::optional<std::string> bytes =
        smallfile::Read(fs::path(m_dryRun ? moved.source : moved.destination));
    if (!bytes) {
        m_report(outcome);
        return;
    }
    const fs::path oldFolder = fs::path(moved.source).parent_path();
    // On a volume that ignores case a list may name a song in another case.
    const namelist::FoldedSongMoves* folded =
        platform::TraitsOfPath(oldFolder).caseInsensitive ? &plan.FoldedSongMoves() : nullptr;
    const namelist::Context context{plan.SongMoves(), oldFolder, fs::path(moved.folder), folded};
    const namelist::Result result =
        cue ? namelist::RewriteCueSheet(*bytes, context)
            : namelist::RewritePlaylist(*bytes, companion::IsUtf8Playlist(name), context);
    // Has a report of its own because the rewrite still goes on: if new bytes came back, Updated
    // or UpdateFailed follows.
    if (result.unwritable > 0) {
        m_report({CompanionEvent::Unwritable, moved.source, moved.folder, moved.destination});
    }
    // Without new bytes there is nothing to write, and the list stays as it was moved.
    if (!result.bytes) {
        return;
    }
    if (m_dryRun || WriteOver(fs::path(moved.destination), *bytes, *result.bytes)) {
        outcome.event = CompanionEvent::Updated;
    }
    m_report(outcome);
}

// Writes the new bytes over the moved list, its former bytes in the journal
// first; a write that fails halfway is undone at once.
bool CCompanionMover::WriteOver(const fs::path& path, const std::string& oldBytes,
                                const std::string& newBytes) {
    // Taken before the write, which changes the modified time; both the journal entry and the undo
    // need the former one.
    const std::optional<platform::FileStamp> before = platform::StampOf(path);
    std::optional<CJournalWriter::Id> id;
    if (m_journal != nullptr) {
        id = m_journal->RewriteIntent(path.native(), before, oldBytes, smallfile::Digest(newBytes));
        if (!id) {
            return false;
        }
    }
    // A result that tests true is an error, and the file may then hold only part of the new bytes.
    // The old bytes go back with their former modified time, if a stamp was had, and the journal
    // entry is closed as refused.
    if (platform::OverwriteFile(path, newBytes)) {
        platform::OverwriteFile(path, oldBytes,
                                before ? std::optional(before->modified) : std::nullopt);
        if (id) {
            m_journal->Refused(*id);
        }
        return false;
    }
    if (id) {
        // The stamp is read again here so that the journal holds the state of the file after the
        // rewrite.
        m_journal->MoveDone(*id, platform::StampOf(path));
    }
    return true;
}
