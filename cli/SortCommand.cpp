#include "cli/CConsoleSortHost.h"
#include "cli/Commands.h"
#include "cli/SortOptions.h"
#include "engine/CTrackOrganizer.h"
#include "engine/DryRun.h"
#include "engine/SortThreadProc.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

#include <atomic>
#include <string>

namespace {

// The run a stop signal is meant for. A signal handler may only store into
// lock-free atomics: loading this pointer and asking for the stop are both
// such stores and loads.
std::atomic<CTrackOrganizer*> g_running{nullptr};
static_assert(std::atomic<CTrackOrganizer*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

void StopRunningSort() {
    if (CTrackOrganizer* organizer = g_running.load()) {
        organizer->RequestStop();
    }
}

// Points stop signals at the run for as long as it lasts.
class StopSignalScope {
public:
    explicit StopSignalScope(CTrackOrganizer& organizer) {
        g_running.store(&organizer);
        platform::OnStopRequest(&StopRunningSort);
    }
    ~StopSignalScope() { g_running.store(nullptr); }
    StopSignalScope(const StopSignalScope&) = delete;
    StopSignalScope& operator=(const StopSignalScope&) = delete;
};

// A source that is not there adds nothing, and the run goes on without it;
// the user is told, since a mistyped path would otherwise pass unnoticed.
void WarnOfMissingSources(const SortSettings& settings) {
    for (const std::filesystem::path& source : settings.sources) {
        if (!platform::InspectEntry(source)) {
            platform::WriteToConsole(platform::ConsoleStream::Error,
                                     "sort: no such file or folder, passed over: \"" +
                                         source.string() + "\"\n");
        }
    }
}

} // namespace

int RunSortCommand(const SortSettings& settings) {
    // A reader that goes away (`| head`) must not kill the run halfway: the
    // failed write stops it cleanly instead.
    platform::IgnoreBrokenPipe();
    CTrackOrganizer organizer;
    CConsoleSortHost host(settings, organizer);
    WarnOfMissingSources(settings);
    if (!settings.dryRun) {
        host.AddLogLine(L"Tunebrisk 0.2 音乐整理软件");
    }
    // A log that cannot be written from its first line on would leave no
    // record of where the files went: nothing is started then.
    if (!organizer.OpenPathList(&host) || host.LogFailed()) {
        return kExitFailed;
    }
    // After OpenPathList, which clears any earlier stop request.
    const StopSignalScope stopSignals(organizer);
    organizer.SetFolderRule(settings.folderRule);
    organizer.SetRenameRule(settings.renameRule);
    organizer.SetTargetFolder(settings.target);
    organizer.SetTagOrder(settings.id3v2First);
    organizer.SetCompanions(settings.companions);
    // Only a run that went through every phase, with every line written, has
    // dealt with every file and told the user where it went.
    const SortOutcome outcome =
        settings.dryRun ? DryRunThreadProc(organizer, host) : SortThreadProc(organizer, host);
    if (outcome != SortOutcome::Finished || host.LogFailed()) {
        return kExitFailed;
    }
    return host.FailedMoves() > 0 ? kExitMovesFailed : kExitDone;
}
