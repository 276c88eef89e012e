#pragma once

#include "journal/JournalContents.h"
#include "platform/CFolder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

class CLineSink;

// How an undo ended.
enum class UndoOutcome {
    Complete,      // every moved file is back; the run is taken back
    Partial,       // some files stayed where the run put them (each has its line)
    AlreadyUndone, // an earlier undo took the run back; nothing was done
    JournalFailed, // the undo's own records could not be written
    RunGoingOn,    // the run (or another undo) still holds its journal; nothing was done
};

// Takes one run back from its journal, the last action first: each moved
// file goes back to its source path when it is still the very file the run
// moved (same identity, size and time) and that path is free; the source
// folders the run removed are made again before files go back into them;
// the folders it made are removed when they are empty. Nothing is ever
// overwritten, and no file is deleted, except the second copy that a move
// across volumes cut off in the middle left behind, and then only when its
// bytes are those of the file at the other place.
//
// The undo writes its own records into the run's journal (an intent before
// each step, the result after), so an undo that was cut off goes on where it
// stopped when it is run again, and a run taken back whole is not touched
// again. Every step is a log line in the style of the run's own. A journal
// that its run still holds (the run is going on) is refused, as is one that
// another undo is working through.
class CUndoRun {
public:
    CUndoRun(JournalContents run, CLineSink& log);

    // With dryRun nothing is changed and nothing is written; the lines say
    // what would be done.
    UndoOutcome Run(bool dryRun);

    // How far an undo is: done of total actions of the journal, from 0 to
    // all of them, each looked at once, the last first.
    using Progress = std::function<void(std::int32_t done, std::int32_t total)>;
    void SetProgress(Progress progress) { m_progress = std::move(progress); }

    int FilesBack() const { return m_back; }
    int FilesStayed() const { return m_stayed; }

private:
    struct Step;

    Step Examine(const JournalEntry& entry) const;
    Step ExamineMove(const JournalEntry& entry) const;
    Step ExamineMadeFolder(const JournalEntry& entry) const;
    Step ExamineRemovedFolder(const JournalEntry& entry) const;
    bool ParentMadeByRun(const std::filesystem::path& parent) const;
    void RemoveAbandonedCopies() const;
    UndoResult Carry(const JournalEntry& entry, const Step& step);
    // Says the line with " 成功" or " 失败" and gives the step's result, or
    // Stayed when it failed.
    UndoResult Report(const std::wstring& line, bool succeeded, UndoResult result);
    void Say(const std::wstring& line);
    void Report(std::int32_t done, std::int32_t total) const;
    // A folder is there, or a dry run has said it would be made again.
    bool FolderThere(const std::filesystem::path& folder) const;
    // Moves a file back to its source path, never replacing anything.
    std::error_code MoveBack(const JournalEntry& entry);

    JournalContents m_run;
    CLineSink& m_log;
    bool m_dryRun = false;
    std::set<platform::NativeText> m_dryMade;
    // The folder the last file went back into, held open: files of one
    // folder mostly follow each other.
    std::filesystem::path m_backFolderPath;
    platform::CFolder m_backFolder;
    int m_back = 0;
    int m_stayed = 0;
    Progress m_progress;
};
