#include "engine/SortThreadProc.h"

#include "engine/CSortRunHost.h"
#include "engine/CTrackOrganizer.h"

#include <string>

namespace {

constexpr const wchar_t* kStoppedLine = L"整理已中止";
constexpr const wchar_t* kPathListFailedLine = L"路径列表文件出错，整理已中止";

// False, after a line that says why, when the run has to end here: a stop was
// requested (the window is closing), or the path list file lost paths, which
// would leave files silently unsorted.
bool CanGoOn(const CTrackOrganizer& organizer, CSortRunHost& host) {
    if (organizer.IsStopRequested()) {
        host.AddLogLine(kStoppedLine);
        return false;
    }
    if (!organizer.IsPathListHealthy()) {
        host.AddLogLine(kPathListFailedLine);
        return false;
    }
    return true;
}

void CollectSources(CTrackOrganizer& organizer, CSortRunHost& host, int sourceCount) {
    for (int i = 0; i < sourceCount && !organizer.IsStopRequested(); ++i) {
        const SortSource source = host.GetSource(i);
        if (source.isFolder) {
            organizer.AddFolder(source.path);
        } else {
            organizer.AddFile(source.path);
        }
        host.OnSourceCollected(i, organizer.GetFileCount());
    }
}

// Runs over the rows counted before collecting, even if the list has changed
// since; a file row never leads to a removal.
void RemoveSourceFolders(CSortRunHost& host, int sourceCount) {
    for (int i = 0; i < sourceCount; ++i) {
        const SortSource source = host.GetSource(i);
        if (source.isFolder && !source.path.empty()) {
            CTrackOrganizer::RemoveSourceFolder(source.path);
        }
    }
}

int Finish(CSortRunHost& host) {
    host.OnSortDone();
    return 0;
}

} // namespace

int SortThreadProc(CTrackOrganizer& organizer, CSortRunHost& host) {
    host.AddLogLine(L"开始整理指定文件");
    host.AddLogLine(L"正在读取所有文件");
    const int sourceCount = host.GetSourceCount();
    CollectSources(organizer, host, sourceCount);
    if (!CanGoOn(organizer, host)) {
        return Finish(host);
    }
    host.AddLogLine(L"读取所有文件完毕");
    host.AddLogLine(L"音乐文件数:" + std::to_wstring(organizer.GetFileCount()));
    host.AddLogLine(L"正在制作音乐信息链表。。。");
    organizer.BuildTrackList();
    if (!CanGoOn(organizer, host)) {
        return Finish(host);
    }
    host.AddLogLine(L"制作完毕");
    host.AddLogLine(L"开始整理。。。");
    organizer.MoveTracks();
    if (organizer.IsStopRequested()) {
        host.AddLogLine(kStoppedLine);
        return Finish(host);
    }
    if (host.AskRemoveSources()) {
        RemoveSourceFolders(host, sourceCount);
    }
    host.AddLogLine(L"整理完毕");
    host.AddLogLine(L"谢谢您使用Tunebrisk 0.2 ^_^");
    return Finish(host);
}
