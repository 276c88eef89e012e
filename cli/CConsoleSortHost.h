#pragma once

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
// Each line reaches the system before the run goes on, since the log is the
// only record of where the files went. When a line cannot be written (a
// reader that went away, a full disk) the run is asked to stop after the
// current file, and LogFailed tells the caller.
class CConsoleSortHost : public CSortRunHost, public CLogSink {
public:
    CConsoleSortHost(const SortSettings& settings, CTrackOrganizer& organizer);
    ~CConsoleSortHost() override;
    CConsoleSortHost(const CConsoleSortHost&) = delete;
    CConsoleSortHost& operator=(const CConsoleSortHost&) = delete;

    void PrintLine(const std::wstring& line);
    bool LogFailed() const { return m_logFailed; }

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
    void ShowProgress(const std::string& text);
    void ClearProgress();

    const SortSettings& m_settings;
    CTrackOrganizer& m_organizer;
    bool m_showProgress;
    bool m_stdoutIsTerminal;
    bool m_progressShown = false;
    bool m_logFailed = false;
    std::chrono::steady_clock::time_point m_lastProgress;
    std::size_t m_moved = 0;
    std::size_t m_failedMoves = 0;
    std::string m_bytes; // reused for every line
};
