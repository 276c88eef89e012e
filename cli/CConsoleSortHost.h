#pragma once

#include "cli/CBatchedLog.h"
#include "cli/SortOptions.h"
#include "engine/CLogSink.h"
#include "engine/CSortRunHost.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class CTrackOrganizer;

// Prints the run's log lines as UTF-8 on standard output, exactly as the run
// page shows them, answers the run's questions from the options and the
// terminal, and keeps a progress line on standard error when that is a
// terminal. Names that are not valid UTF-8 print as their own bytes.
//
// A terminal gets each line before the run goes on. A file or a pipe gets
// the lines in batches, at the latest 100 ms after each was logged, and every
// phase line at once, so that a reader following the log sees the run's
// progress. When a line cannot be written (a reader that went away, a full
// disk) the run is asked to stop after the current file, and LogFailed, which
// first writes what is left, tells the caller.
class CConsoleSortHost : public CSortRunHost, public CLogSink {
public:
    CConsoleSortHost(const SortSettings& settings, CTrackOrganizer& organizer);
    ~CConsoleSortHost() override;
    CConsoleSortHost(const CConsoleSortHost&) = delete;
    CConsoleSortHost& operator=(const CConsoleSortHost&) = delete;

    void PrintLine(const std::wstring& line);
    bool LogFailed();

    int GetSourceCount() override;
    SortSource GetSource(int index) override;
    void AddLogLine(const std::wstring& line) override;
    void PostLogLine(const std::wstring& line) override;
    void OnSourceCollected(int index, std::int32_t fileCount) override;
    bool AskRemoveSources() override;
    void OnSortDone() override;
    // Prints why the file stayed on standard error and counts it.
    void OnMoveFailed(const TrackEntry& entry, const MoveOutcome& outcome) override;
    std::size_t FailedMoves() const { return m_failedMoves; }

private:
    void ReportLogFailure();
    void ShowProgress(const std::string& text);
    void ClearProgress();

    const SortSettings& m_settings;
    CTrackOrganizer& m_organizer;
    bool m_showProgress;
    bool m_stdoutIsTerminal;
    bool m_progressShown = false;
    bool m_failureReported = false;
    std::chrono::steady_clock::time_point m_lastProgress;
    std::size_t m_moved = 0;
    std::size_t m_failedMoves = 0;
    std::string m_bytes; // reused for every line
    std::error_code m_writeError;
    // Last, so that it is gone, its timer thread ended, before the rest.
    CBatchedLog m_log;
};
