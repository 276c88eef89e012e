#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// One row of the sources list: a file, or a folder whose tree is collected.
struct SortSource {
    std::filesystem::path path;
    bool isFolder = false;
};

// What a sorting run needs from the front end that started it. The desktop
// program answers from its pages and message boxes; the console front end
// from its arguments and the terminal. Every call comes from the thread that
// runs the sort.
class CSortRunHost {
public:
    virtual ~CSortRunHost() = default;

    virtual int GetSourceCount() = 0;
    // A row that no longer exists reads as an empty file row.
    virtual SortSource GetSource(int index) = 0;
    // A phase line; the run goes on only once the line has been shown.
    virtual void AddLogLine(const std::wstring& line) = 0;
    // True when the emptied source folders are to be removed.
    virtual bool AskRemoveSources() = 0;
    // Called once at the very end of every run, also of one that stopped early.
    virtual void OnSortDone() = 0;
    // Called after each source row has been collected; for progress displays.
    virtual void OnSourceCollected(int /*index*/, std::int32_t /*fileCount*/) {}
    // How far the run is: done of total files. While collecting, done is 0
    // and total the files found so far; then each file planned or moved
    // counts, until done reaches total when the run has dealt with every
    // file. Neither value ever goes down within one run.
    virtual void OnProgress(std::int32_t /*done*/, std::int32_t /*total*/) {}
    // Called, before OnSortDone, when the run moved at least one file and
    // its journal is on disk: the journal that takes this very run back.
    virtual void OnUndoableRun(const std::filesystem::path& /*journal*/) {}
};
