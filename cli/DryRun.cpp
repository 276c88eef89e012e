/*
 * Previews a sort by taking the organizer through collecting, planning and moving, with a
 * CSimulatedTargetFileSystem as the target. Each outcome is printed as it arrives, and failures
 * also go to the host, whose FailedMoves later decides between exit codes 3 and 0.
 */
#include "cli/DryRun.h"

#include "cli/CConsoleSortHost.h"
#include "cli/Commands.h"
#include "engine/CSimulatedTargetFileSystem.h"
#include "engine/CTrackOrganizer.h"
#include "engine/QuotedPath.h"
#include "engine/SortThreadProc.h"
#include "platform/PathText.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int RunDry(CTrackOrganizer& organizer, CConsoleSortHost& host) {
    CollectSources(organizer, host);
    if (!organizer.IsStopRequested() && organizer.IsPathListHealthy()) {
        organizer.BuildTrackList();
    }
    // Covers a failure while collecting as well as while building, and is tested before the stop,
    // so a broken list wins over a stop request.
    if (!organizer.IsPathListHealthy()) {
        host.PrintLine(L"路径列表文件出错，整理已中止");
        return kExitFailed;
    }
    CSimulatedTargetFileSystem simulated;
    organizer.MoveTracks(simulated, [&host](const TrackEntry& entry, const MoveOutcome& outcome) {
        host.PrintLine(QuotedPath(entry.sourcePath) + L" -> " +
                       (outcome.Succeeded() ? QuotedPath(outcome.destination) : L"失败"));
        if (!outcome.Succeeded()) {
            host.OnMoveFailed(entry, outcome);
        }
    });
    if (organizer.IsStopRequested()) {
        host.PrintLine(L"整理已中止");
        return kExitFailed;
    }
    if (host.LogFailed()) {
        return kExitFailed;
    }
    return host.FailedMoves() > 0 ? kExitMovesFailed : kExitDone;
}
