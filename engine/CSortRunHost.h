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
};
