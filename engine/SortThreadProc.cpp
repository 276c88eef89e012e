#include "engine/SortThreadProc.h"

#include "engine/CSortRunHost.h"
#include "engine/CTrackOrganizer.h"

#include <optional>
#include <string>

namespace {

constexpr const wchar_t* kStoppedLine = L"整理已中止";
constexpr const wchar_t* kPathListFailedLine = L"路径列表文件出错，整理已中止";

// Why the run has to end here, if it has: a stop was requested (the window
// is closing), or the path list file lost paths, which would leave files
// silently unsorted. The line that says so goes through the sink, so that a
// host waiting for the run to end is not also asked to show a line.
std::optional<SortOutcome> CheckEnd(CTrackOrganizer& organizer) {
    if (organizer.IsStopRequested()) {
        organizer.PostLog(kStoppedLine);
        return SortOutcome::Stopped;
    }
    if (!organizer.IsPathListHealthy()) {
        organizer.PostLog(kPathListFailedLine);
        return SortOutcome::PathListFailed;
    }
    return std::nullopt;
}

} // namespace

int CollectSources(CTrackOrganizer& organizer, CSortRunHost& host) {
    const int sourceCount = host.GetSourceCount();
    for (int i = 0; i < sourceCount && !organizer.IsStopRequested(); ++i) {
        const SortSource source = host.GetSource(i);
        if (source.isFolder) {
            organizer.AddFolder(source.path);
        } else {
            organizer.AddFile(source.path);
        }
        host.OnSourceCollected(i, organizer.GetFileCount());
    }
    // Also when the run stops here: the list on disk then holds every path
    // collected, and a failing write still ends the run as broken.
    organizer.FlushPathList();
    return sourceCount;
}

namespace {

// Runs over the rows counted before collecting, even if the list has changed
// since; a file row never leads to a removal.
void RemoveSourceFolders(CTrackOrganizer& organizer, CSortRunHost& host, int sourceCount) {
    for (int i = 0; i < sourceCount && !organizer.IsStopRequested(); ++i) {
        const SortSource source = host.GetSource(i);
        if (source.isFolder && !source.path.empty()) {
            CTrackOrganizer::RemoveSourceFolder(source.path);
        }
    }
}

SortOutcome Finish(CSortRunHost& host, SortOutcome outcome) {
    host.OnSortDone();
    return outcome;
}

} // namespace

SortOutcome SortThreadProc(CTrackOrganizer& organizer, CSortRunHost& host) {
    if (const auto end = CheckEnd(organizer)) {
        return Finish(host, *end);
    }
    host.AddLogLine(L"开始整理指定文件");
    host.AddLogLine(L"正在读取所有文件");
    const int sourceCount = CollectSources(organizer, host);
    if (const auto end = CheckEnd(organizer)) {
        return Finish(host, *end);
    }
    host.AddLogLine(L"读取所有文件完毕");
    host.AddLogLine(L"音乐文件数:" + std::to_wstring(organizer.GetFileCount()));
    host.AddLogLine(L"正在制作音乐信息链表。。。");
    organizer.BuildTrackList();
    if (const auto end = CheckEnd(organizer)) {
        return Finish(host, *end);
    }
    host.AddLogLine(L"制作完毕");
    host.AddLogLine(L"开始整理。。。");
    organizer.MoveTracks();
    if (const auto end = CheckEnd(organizer)) {
        return Finish(host, *end);
    }
    const bool remove = host.AskRemoveSources();
    // The question may have been answered for the user by a closing window.
    if (const auto end = CheckEnd(organizer)) {
        return Finish(host, *end);
    }
    if (remove) {
        RemoveSourceFolders(organizer, host, sourceCount);
        if (const auto end = CheckEnd(organizer)) {
            return Finish(host, *end);
        }
    }
    host.AddLogLine(L"整理完毕");
    host.AddLogLine(L"谢谢您使用Tunebrisk 0.2 ^_^");
    return Finish(host, SortOutcome::Finished);
}
