/*
 * Drives a sort's collecting and planning phases, then lets MoveTracks decide over a simulated
 * file system instead of the disk. Two callbacks turn its outcomes into log lines, the first also
 * advancing the progress count. The host hears OnSortDone after PlanAndShow has returned,
 * whichever outcome that gave.
 */
#include "engine/DryRun.h"

#include "engine/CSimulatedTargetFileSystem.h"
#include "engine/CTrackOrganizer.h"
#include "engine/CompanionOutcome.h"
#include "engine/SortThreadProc.h"
#include "platform/QuotedPath.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

SortOutcome PlanAndShow(CTrackOrganizer& organizer, CSortRunHost& host) {
    CollectSources(organizer, host);
    if (!organizer.IsStopRequested() && organizer.IsPathListHealthy()) {
        organizer.BuildTrackList();
    }
    // Tested before the stop request, so a run that was both stopped and lost paths reports
    // PathListFailed, not Stopped.
    if (!organizer.IsPathListHealthy()) {
        organizer.PostLog(L"路径列表文件出错，整理已中止");
        return SortOutcome::PathListFailed;
    }
    const std::int32_t files = organizer.GetFileCount();
    // Files that got no track entry count as done from the start: with 10 files and 7 entries the
    // progress begins at 3, and seven move callbacks bring it to 10.
    std::int32_t done =
        std::max(0, files - static_cast<std::int32_t>(organizer.GetTrackList().GetCount()));
    if (!organizer.IsStopRequested()) {
        host.OnProgress(done, files);
    }
    CSimulatedTargetFileSystem simulated;
    organizer.MoveTracks(
        simulated,
        [&](const TrackEntry& entry, const MoveOutcome& outcome) {
            organizer.PostLog(QuotedPath(entry.sourcePath) + L" -> " +
                              (outcome.Succeeded() ? QuotedPath(outcome.destination) : L"失败"));
            if (!outcome.Succeeded()) {
                organizer.ReportMoveFailed(entry, outcome);
            }
            host.OnProgress(++done, files);
        },
        [&organizer](const CompanionOutcome& outcome) {
            organizer.PostLog(FormatCompanionDryLine(outcome));
        },
        true);
    if (organizer.IsStopRequested()) {
        organizer.PostLog(L"整理已中止");
        return SortOutcome::Stopped;
    }
    return SortOutcome::Finished;
}

} // namespace

SortOutcome DryRunThreadProc(CTrackOrganizer& organizer, CSortRunHost& host) {
    const SortOutcome outcome = PlanAndShow(organizer, host);
    host.OnSortDone();
    return outcome;
}
