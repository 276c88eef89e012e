#include "engine/SortThreadProc.h"

#include "engine/CTrackOrganizer.h"
#include "journal/CJournalWriter.h"
#include "journal/CPendingMoves.h"
#include "journal/JournalFolder.h"
#include "platform/PathText.h"
#include "platform/QuotedPath.h"

#include <algorithm>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kStoppedLine = L"整理已中止";
constexpr const wchar_t* kPathListFailedLine = L"路径列表文件出错，整理已中止";
constexpr const wchar_t* kJournalWriteFailedLine = L"整理记录写入失败，整理已中止";
constexpr const wchar_t* kNoJournalFolderLine = L"找不到存放整理记录的文件夹，整理已中止";
constexpr const char* kVersion = TUNEBRISK_VERSION;

// Why the run has to end here, if it has: a stop was requested (the window
// is closing), or the path list file lost paths, which would leave files
// silently unsorted, or the journal could not take a record, which would
// leave the run beyond undoing. The line that says so goes through the sink,
// so that a host waiting for the run to end is not also asked to show a line.
std::optional<SortOutcome> CheckEnd(CTrackOrganizer& organizer) {
    if (const CJournalWriter* journal = organizer.GetJournal(); journal && journal->Failed()) {
        organizer.PostLog(kJournalWriteFailedLine);
        return SortOutcome::JournalFailed;
    }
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

// Runs over the rows counted before collecting, even if the list has changed
// since; a file row never leads to a removal.
void RemoveSourceFolders(CTrackOrganizer& organizer, CSortRunHost& host, int sourceCount) {
    for (int i = 0; i < sourceCount && !organizer.IsStopRequested(); ++i) {
        const SortSource source = host.GetSource(i);
        if (source.isFolder && !source.path.empty()) {
            CTrackOrganizer::RemoveSourceFolder(source.path, organizer.GetJournal());
        }
    }
}

// The journal of one run, from before the first action to its end, when it
// is put on disk and let go by the organizer.
class RunJournalScope {
public:
    explicit RunJournalScope(CTrackOrganizer& organizer) : m_organizer(organizer) {}
    ~RunJournalScope() { Close(false); }
    RunJournalScope(const RunJournalScope&) = delete;
    RunJournalScope& operator=(const RunJournalScope&) = delete;

    // False, with a line to the host, when the run must not go on.
    bool Start(CSortRunHost& host, const std::vector<SortSource>& sources) {
        if (JournalOptedOut()) {
            return true;
        }
        const std::optional<fs::path> folder = JournalFolder();
        if (!folder) {
            host.AddLogLine(kNoJournalFolderLine);
            return false;
        }
        for (const fs::path& place : Places(sources)) {
            if (IsWithinFolder(*folder, place)) {
                host.AddLogLine(L"整理记录文件夹 " + QuotedPath(folder->native()) +
                                L" 位于目标或来源文件夹之内，整理已中止");
                return false;
            }
        }
        std::error_code ec;
        fs::create_directories(*folder, ec);
        if (ec || m_journal.Create(*folder, Header(sources))) {
            host.AddLogLine(L"无法在 " + QuotedPath(folder->native()) +
                            L" 创建整理记录，整理已中止");
            return false;
        }
        m_pending.emplace(*folder, m_journal.File());
        m_organizer.SetJournal(&m_journal, &*m_pending);
        return true;
    }

    // Puts the journal on disk; false when that failed.
    bool Close(bool finished) {
        if (m_organizer.GetJournal() != &m_journal) {
            return true;
        }
        m_organizer.SetJournal(nullptr);
        if (finished) {
            m_journal.End();
        }
        const bool onDisk = !m_journal.Finish();
        m_kept = onDisk && finished;
        return onDisk;
    }

    // The journal of a whole run, once it is on disk; none when the user
    // opted out or the run did not end.
    std::optional<fs::path> Kept() const {
        return m_kept ? std::optional(m_journal.File()) : std::nullopt;
    }

private:
    std::vector<fs::path> Places(const std::vector<SortSource>& sources) const {
        std::vector<fs::path> places{m_organizer.GetTargetFolder()};
        for (const SortSource& source : sources) {
            if (source.isFolder && !source.path.empty()) {
                places.push_back(source.path);
            }
        }
        return places;
    }

    JournalHeader Header(const std::vector<SortSource>& sources) const {
        JournalHeader header;
        header.version =
            std::wstring(kVersion, kVersion + std::char_traits<char>::length(kVersion));
        header.target = m_organizer.GetTargetBase().native();
        header.folderRule = m_organizer.GetFolderRule();
        header.renameRule = m_organizer.GetRenameRule();
        header.id3v2First = m_organizer.GetTagOrder();
        for (const SortSource& source : sources) {
            header.sources.push_back({source.path.native(), source.isFolder});
        }
        return header;
    }

    CTrackOrganizer& m_organizer;
    CJournalWriter m_journal;
    std::optional<CPendingMoves> m_pending;
    bool m_kept = false;
};

SortOutcome RunPhases(CTrackOrganizer& organizer, CSortRunHost& host) {
    if (const auto end = CheckEnd(organizer)) {
        return *end;
    }
    host.AddLogLine(L"开始整理指定文件");
    host.AddLogLine(L"正在读取所有文件");
    std::vector<SortSource> sources;
    const int sourceCount = CollectSources(organizer, host, &sources);
    if (const auto end = CheckEnd(organizer)) {
        return *end;
    }
    // Collecting changes nothing on disk; from here on the run does.
    RunJournalScope journal(organizer);
    if (!journal.Start(host, sources)) {
        return SortOutcome::JournalFailed;
    }
    host.AddLogLine(L"读取所有文件完毕");
    host.AddLogLine(L"音乐文件数:" + std::to_wstring(organizer.GetFileCount()));
    host.AddLogLine(L"正在制作音乐信息链表。。。");
    organizer.BuildTrackList();
    if (const auto end = CheckEnd(organizer)) {
        return *end;
    }
    // Files without a tag are dealt with once planning is over.
    const std::int32_t files = organizer.GetFileCount();
    std::int32_t done =
        std::max(0, files - static_cast<std::int32_t>(organizer.GetTrackList().GetCount()));
    host.OnProgress(done, files);
    host.AddLogLine(L"制作完毕");
    host.AddLogLine(L"开始整理。。。");
    int moved = 0;
    organizer.MoveTracks([&](const TrackEntry&, const MoveOutcome& outcome) {
        if (outcome.Succeeded() && !outcome.alreadyThere) {
            ++moved;
        }
        host.OnProgress(++done, files);
    });
    if (const auto end = CheckEnd(organizer)) {
        return *end;
    }
    const bool remove = host.AskRemoveSources();
    // The question may have been answered for the user by a closing window.
    if (const auto end = CheckEnd(organizer)) {
        return *end;
    }
    if (remove) {
        RemoveSourceFolders(organizer, host, sourceCount);
        if (const auto end = CheckEnd(organizer)) {
            return *end;
        }
    }
    if (!journal.Close(true)) {
        organizer.PostLog(kJournalWriteFailedLine);
        return SortOutcome::JournalFailed;
    }
    if (const auto kept = journal.Kept(); kept && moved > 0) {
        host.OnUndoableRun(*kept);
    }
    host.AddLogLine(L"整理完毕");
    host.AddLogLine(L"谢谢您使用Tunebrisk 0.2 ^_^");
    return SortOutcome::Finished;
}

} // namespace

int CollectSources(CTrackOrganizer& organizer, CSortRunHost& host, std::vector<SortSource>* read) {
    host.OnProgress(0, organizer.GetFileCount());
    const int sourceCount = host.GetSourceCount();
    for (int i = 0; i < sourceCount && !organizer.IsStopRequested(); ++i) {
        const SortSource source = host.GetSource(i);
        if (read != nullptr) {
            read->push_back(source);
        }
        if (source.isFolder) {
            organizer.AddFolder(source.path);
        } else {
            organizer.AddFile(source.path);
        }
        host.OnSourceCollected(i, organizer.GetFileCount());
        host.OnProgress(0, organizer.GetFileCount());
    }
    organizer.EndCollecting();
    // Also when the run stops here: the list on disk then holds every path
    // collected, and a failing write still ends the run as broken.
    organizer.FlushPathList();
    return sourceCount;
}

SortOutcome SortThreadProc(CTrackOrganizer& organizer, CSortRunHost& host) {
    // The journal is on disk once the phases are over, before the host is
    // told that the run has ended.
    const SortOutcome outcome = RunPhases(organizer, host);
    host.OnSortDone();
    return outcome;
}
