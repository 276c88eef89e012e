#pragma once

#include "engine/CFolderListAhead.h"
#include "engine/CTagReadAhead.h"
#include "engine/CTrackList.h"
#include "engine/CompanionOutcome.h"
#include "engine/MoveOutcome.h"
#include "engine/TagFields.h"
#include "platform/CFile.h"
#include "platform/CPrivateFolder.h"
#include "platform/FolderSearch.h"
#include "platform/PathText.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CCompanionPlan;
class CLogSink;
class CMoveDecision;
class CPendingMoves;
class CJournalWriter;
class CTargetFileSystem;

// The sorting engine: collects music files into the path list file, plans a
// destination for every tagged file, moves the files and removes emptied
// source folders. One thread uses it at a time.
class CTrackOrganizer {
public:
    CTrackOrganizer();
    ~CTrackOrganizer();
    CTrackOrganizer(const CTrackOrganizer&) = delete;
    CTrackOrganizer& operator=(const CTrackOrganizer&) = delete;

    // Starts a run: a fresh, empty path list file and an empty track list.
    // False, with a log line to the sink, when the file cannot be made.
    bool OpenPathList(CLogSink* logSink);
    void SetFolderRule(const std::wstring& rule);
    void SetRenameRule(const std::wstring& rule);
    void SetTargetFolder(const std::filesystem::path& folder);
    void SetTagOrder(bool id3v2First);
    // With companions set, the files that belong to the music (covers,
    // lyrics, cue sheets, rip logs, playlists) move with it after the songs
    // (see CCompanionPlan); off, the default, leaves them all alone.
    void SetCompanions(bool companions) { m_companions = companions; }
    bool GetCompanions() const { return m_companions; }

    // Collecting (path list file).
    bool AddFile(const std::filesystem::path& path);
    void AddFolder(const std::filesystem::path& folder);
    static bool IsMusicFile(const std::wstring& path);
    static std::wstring GetExtension(const std::wstring& path);
    std::int32_t GetFileCount() const { return m_fileCount; }
    // False once a write to the path list file has failed in this run.
    bool IsPathListHealthy() const { return m_pathListHealthy; }
    // Writes the records gathered so far; false (with a log line) when the
    // write fails, which marks the list broken.
    bool FlushPathList();
    // Collecting is over: the folders listed ahead are let go.
    void EndCollecting() { m_folderListAhead.reset(); }

    // Planning. The tags of the files next in line are read ahead as the
    // settings say; unset, TUNEBRISK_READ_AHEAD does (see ReadAheadSettings).
    void SetReadAhead(const ReadAheadSettings& settings) { m_readAhead = settings; }
    void BuildTrackList();
    bool MakeTrackEntry(const std::filesystem::path& path);
    static std::wstring GetTagField(const std::wstring& name, const TagFields& fields);
    std::wstring MakeFileName(const std::filesystem::path& sourcePath,
                              const TagFields& fields) const;
    std::filesystem::path MakeFolderPath(const TagFields& fields) const;
    // The target folder without separators at its end; a root keeps its own.
    const std::filesystem::path& GetTargetBase() const { return m_targetBase; }

    // Moving. The step for each entry is decided by CMoveDecision; the plain
    // MoveTracks acts on the disk, posts one log line per entry and then
    // hands the outcome to afterEach, when given; the other runs the same
    // decision over any file system (a simulated one for a dry run) and
    // hands each outcome to report.
    using MoveReport = std::function<void(const TrackEntry&, const MoveOutcome&)>;
    void MoveTracks(const MoveReport& afterEach = {});
    void MoveTracks(CTargetFileSystem& fileSystem, const MoveReport& report);
    // The same with the companions' outcomes handed to companionReport; a dry
    // run (over a simulated file system) writes into no file.
    using CompanionReport = std::function<void(const CompanionOutcome&)>;
    void MoveTracks(CTargetFileSystem& fileSystem, const MoveReport& report,
                    const CompanionReport& companionReport, bool dryRun);
    static bool CreateFolder(const std::filesystem::path& path);

    // The journal of the run in progress, which the plain MoveTracks and the
    // clean-up write to; none (the default) keeps no journal. pending names
    // the earlier runs' unconfirmed moves, for finishing one that was cut off.
    void SetJournal(CJournalWriter* journal, CPendingMoves* pending = nullptr) {
        m_journal = journal;
        m_pendingMoves = pending;
    }
    CJournalWriter* GetJournal() const { return m_journal; }

    // Clean-up of emptied source folders; each removal is journalled when a
    // journal is given.
    static bool RemoveSourceFolder(const std::filesystem::path& folder,
                                   CJournalWriter* journal = nullptr);
    static bool HasFile(const std::filesystem::path& folder);
    static bool HasSubfolder(const std::filesystem::path& folder);

    void PostLog(const std::wstring& text);
    // Tells the log sink why a file stays where it was, for a real run and a
    // dry run alike.
    void ReportMoveFailed(const TrackEntry& entry, const MoveOutcome& outcome);
    void Reset();

    // Asks a run in progress to end between two files. Safe from any thread.
    void RequestStop() { m_stopRequested.store(true); }
    bool IsStopRequested() const { return m_stopRequested.load(); }

    const CTrackList& GetTrackList() const { return m_trackList; }
    CTrackList& GetTrackList() { return m_trackList; }
    const std::filesystem::path& GetPathListPath() const { return m_pathListPath; }
    const std::filesystem::path& GetTargetFolder() const { return m_targetFolder; }
    const std::wstring& GetFolderRule() const { return m_folderRule; }
    const std::wstring& GetRenameRule() const { return m_renameRule; }
    bool GetTagOrder() const { return m_id3v2First; }

private:
    // Writes one record: the folder part, already in UTF-16, then the rest
    // of the path. The folder scan converts each folder's path only once.
    bool AppendRecord(std::u16string_view folderUnits, platform::NativeView rest);
    void SkipLink(const std::filesystem::path& path, bool musicName);
    // Planning one path, whose wide text the caller already has.
    bool PlanTrack(const std::filesystem::path& path, const std::wstring& wide);
    bool PlanFromTags(const std::filesystem::path& path, const std::wstring& wide,
                      const TrackTags& tags);
    std::wstring SubstituteRenameRule(const TagFields& fields) const;
    static std::wstring FinishFileName(std::wstring text, const std::wstring& sourcePath,
                                       const std::wstring& extension);
    platform::NativeText MakeFolderText(const TagFields& fields) const;
    static std::filesystem::path TrimTarget(const std::filesystem::path& target);
    // Remembers a collected folder that holds nothing a companion could be,
    // so the companions' step need not list it again.
    void NoteCompanionFolder(const std::filesystem::path& folder,
                             const std::vector<platform::FolderEntry>& entries);
    void MoveCompanions(CTargetFileSystem& fileSystem, CMoveDecision& decision,
                        CCompanionPlan& plan, const CompanionReport& report, bool dryRun);

    bool m_id3v2First = false;
    std::filesystem::path m_pathListPath;
    bool m_pathListOpen = false;
    CTrackList m_trackList;
    std::int32_t m_fileCount = 0;
    std::filesystem::path m_targetFolder;
    std::filesystem::path m_targetBase;
    std::wstring m_renameRule;
    std::wstring m_folderRule;
    // The path list file lies alone in a folder of this run, so that runs of
    // the same user never meet and other users can neither read nor block it.
    platform::CPrivateFolder m_pathListFolder;
    platform::CFile m_pathListFile;
    CLogSink* m_logSink = nullptr;
    bool m_pathListHealthy = true;
    // Records not yet written: they reach the file when this fills, before
    // the file is read back, and when collecting ends.
    std::u16string m_pending;
    std::atomic<bool> m_stopRequested{false};
    CJournalWriter* m_journal = nullptr;
    CPendingMoves* m_pendingMoves = nullptr;
    std::optional<ReadAheadSettings> m_readAhead;
    // While collecting: the folders next in line are listed ahead as the
    // read-ahead settings say. It watches m_stopRequested, so it comes after.
    std::unique_ptr<CFolderListAhead> m_folderListAhead;
    // How far ahead the moves' sources are looked up: the read-ahead depth
    // when the planning found the sources slow to read, else 0.
    std::size_t m_sourceLookDepth = 0;
    bool m_sourceLookAtOnce = false;
    bool m_companions = false;
    std::unordered_set<platform::NativeText> m_quietFolders;
};
