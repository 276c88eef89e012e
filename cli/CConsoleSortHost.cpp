/*
 * Turns the callbacks of a sort run into console output and answers. Log lines pass through
 * PrintLine into the batched log, while progress, questions and errors go straight to standard
 * error. The progress line has no newline, so other output that may share its terminal clears it
 * first. A failed log write may surface on the log's timer thread, where it is only recorded and
 * the run asked to stop; the message is printed later, from PrintLine or LogFailed.
 */
#include "cli/CConsoleSortHost.h"

#include "engine/CTrackOrganizer.h"
#include "engine/MoveOutcome.h"
#include "engine/TrackEntry.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

#include <string_view>

using platform::ConsoleStream;

namespace {

// Redrawn at most ten times a second: a terminal is slower than a sort.
constexpr std::chrono::milliseconds kProgressInterval(100);

void WriteError(std::string_view text) {
    platform::WriteToConsole(ConsoleStream::Error, text);
}

} // namespace

CConsoleSortHost::CConsoleSortHost(const SortSettings& settings, CTrackOrganizer& organizer)
    : m_settings(settings), m_organizer(organizer),
      m_showProgress(platform::IsTerminal(ConsoleStream::Error)),
      m_stdoutIsTerminal(platform::IsTerminal(ConsoleStream::Output)),
      m_log(
          [](std::string_view bytes) {
              return platform::WriteToConsole(ConsoleStream::Output, bytes);
          },
          !m_stdoutIsTerminal,
          // Any thread may meet the failure; the message waits for the
          // run's own thread, which owns the progress line.
          [this](std::error_code ec) {
              m_writeError = ec;
              m_organizer.RequestStop();
          }) {}

CConsoleSortHost::~CConsoleSortHost() {
    ClearProgress();
}

void CConsoleSortHost::PrintLine(const std::wstring& line) {
    // Catches a batch that failed on the timer thread since the last line. The check after Add
    // catches a failure met while handing over this line.
    if (m_log.Failed()) {
        ReportLogFailure();
        return;
    }
    // With standard output sent to a file or pipe, log lines cannot collide with the progress
    // line, so it stays up.
    if (m_stdoutIsTerminal) {
        ClearProgress();
    }
    m_bytes = platform::WideToUtf8(line);
    m_bytes.push_back('\n');
    m_log.Add(m_bytes);
    if (m_log.Failed()) {
        ReportLogFailure();
    }
}

bool CConsoleSortHost::LogFailed() {
    // Bytes still waiting in the batch have not been tried yet; without the flush a full disk
    // could go unnoticed here.
    m_log.Flush();
    if (m_log.Failed()) {
        ReportLogFailure();
    }
    return m_log.Failed();
}

// m_writeError was set before the failure became visible through Failed().
void CConsoleSortHost::ReportLogFailure() {
    if (m_failureReported) {
        return;
    }
    m_failureReported = true;
    ClearProgress();
    WriteError("sort: cannot write the log to standard output (" + m_writeError.message() +
               "); stopping after the current file\n");
}

int CConsoleSortHost::GetSourceCount() {
    return static_cast<int>(m_settings.sources.size());
}

SortSource CConsoleSortHost::GetSource(int index) {
    if (index < 0 || index >= GetSourceCount()) {
        return {};
    }
    const std::filesystem::path& path = m_settings.sources[static_cast<std::size_t>(index)];
    // A folder named by the user is scanned even when the name is a link to
    // it; a link to a file goes to AddFile, which names it and passes it over.
    const auto info = platform::InspectTarget(path);
    // A path that cannot be inspected gets false, the same as a file.
    return {path, info && info->kind == platform::EntryKind::Folder};
}

// A phase line is written before the run goes on.
void CConsoleSortHost::AddLogLine(const std::wstring& line) {
    PrintLine(line);
    LogFailed();
}

void CConsoleSortHost::PostLogLine(const std::wstring& line) {
    PrintLine(line);
    const std::size_t total = m_organizer.GetTrackList().GetCount();
    // Counts posted lines, not confirmed moves: with 120 tracks the third line shows 3/120. Lines
    // posted while the track list is empty are not counted.
    if (total > 0) {
        ++m_moved;
        ShowProgress("正在移动 " + std::to_string(m_moved) + "/" + std::to_string(total));
    }
}

void CConsoleSortHost::OnSourceCollected(int index, std::int32_t fileCount) {
    ShowProgress("正在读取 " + std::to_string(index + 1) + "/" + std::to_string(GetSourceCount()) +
                 " 个来源, " + std::to_string(fileCount) + " 个音乐文件");
}

bool CConsoleSortHost::AskRemoveSources() {
    if (m_settings.removeSources) {
        return true;
    }
    // Without a terminal to answer from, the sources are kept and the run does not wait for input.
    if (!platform::IsTerminal(ConsoleStream::Input)) {
        return false;
    }
    ClearProgress();
    // An empty or unrecognised answer asks again. A stop request is noticed only between questions
    // and counts as no.
    while (!m_organizer.IsStopRequested()) {
        WriteError("删除来源文件夹？(y/n) ");
        const std::optional<std::string> answer = platform::ReadConsoleLine();
        if (!answer) {
            // End of input leaves the cursor behind the prompt, so the line is ended before
            // answering no.
            WriteError("\n");
            return false;
        }
        // Only the first character counts, so "yes" and "Y" both agree.
        if (!answer->empty() && (answer->front() == 'y' || answer->front() == 'Y')) {
            return true;
        }
        if (!answer->empty() && (answer->front() == 'n' || answer->front() == 'N')) {
            return false;
        }
    }
    return false;
}

void CConsoleSortHost::OnMoveFailed(const TrackEntry& entry, const MoveOutcome& outcome) {
    ++m_failedMoves;
    const auto reason = [](const std::error_code& ec) {
        return ec ? ec.message() : std::string("no reason given");
    };
    ClearProgress();
    WriteError("sort: \"" + platform::WideToUtf8(platform::NativeToWide(entry.sourcePath)) +
               "\" stayed where it was: planned place: " + reason(outcome.plannedReason) +
               "; \"其他\": " + reason(outcome.fallbackReason) + "\n");
}

void CConsoleSortHost::OnSortDone() {
    LogFailed();
    ClearProgress();
}

void CConsoleSortHost::ShowProgress(const std::string& text) {
    if (!m_showProgress) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Texts that come too soon are dropped, not queued: after one drawn at 0 ms, one at 60 ms is
    // skipped and one at 130 ms is drawn. After ClearProgress the next text is drawn at once.
    if (m_progressShown && now - m_lastProgress < kProgressInterval) {
        return;
    }
    // Returns to the first column and erases to the end of the line, so a shorter text leaves no
    // remains of a longer one.
    WriteError("\r\033[K" + text);
    m_lastProgress = now;
    m_progressShown = true;
}

void CConsoleSortHost::ClearProgress() {
    // The flag is set only by ShowProgress after its terminal check, which keeps these control
    // codes out of a redirected standard error.
    if (m_progressShown) {
        WriteError("\r\033[K");
        m_progressShown = false;
    }
}
