#pragma once

#include "engine/CLogSink.h"
#include "engine/CSortRunHost.h"
#include "engine/CTrackOrganizer.h"
#include "engine/SortOutcome.h"
#include "pages/CRunProgress.h"
#include "pages/CStepPage.h"
#include "pages/CUiThreadCall.h"

#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class CLogModel;
class QMessageBox;
class QProgressBar;
class QTableView;

// The wizard's third step: it owns the sorting engine, starts a run on a
// worker thread with the settings of the second step, and shows the run's
// log. It is the run's host: the worker reads the sources, shows its phase
// lines and asks its question through the page, each answered on the
// user-interface thread, and posts its per-file lines without waiting.
//
// Besides a run, the same worker runs a preview (the engine's dry run with
// the page's settings, which changes nothing) and the undo of the run just
// made; one job at a time, each with its lines in the log and its progress
// in the bar under it.
class CxThirdDlg : public CStepPage, public CSortRunHost, public CLogSink {
    Q_OBJECT

public:
    // The captions of the start button, which are the page's only run state.
    static const QString kStartCaption;
    static const QString kNextCaption;
    static const QString kUndoQuestion;

    explicit CxThirdDlg(QWidget* owner);
    ~CxThirdDlg() override;

    // Makes the page's window from its template, hidden, over its owner.
    bool Create();

    void SetStartCaption(const QString& caption);
    QString GetStartCaption() const;
    // True while a run, a preview or an undo is going.
    bool IsRunning() const { return m_worker.joinable(); }
    // How the last finished run ended; nothing before the first.
    std::optional<SortOutcome> GetLastOutcome() const { return m_lastOutcome; }

    // The settings of a run, read from the settings page.
    QString GetFolderRule() const;
    QString GetRenameRule() const;
    QString GetTargetFolder() const;
    bool IsId3v2First() const;

    // Asks a run under way to end between two files, answers an open removal
    // question No, and lets no call of the worker wait any longer. The
    // worker itself is waited for when the page goes.
    void StopRun();

    // The run's host, called on the worker thread (and on the
    // user-interface thread, where they act at once).
    int GetSourceCount() override;
    SortSource GetSource(int index) override;
    void AddLogLine(const std::wstring& line) override;
    bool AskRemoveSources() override;
    void OnSortDone() override;
    void OnProgress(std::int32_t done, std::int32_t total) override;
    void OnUndoableRun(const std::filesystem::path& journal) override;
    void PostLogLine(const std::wstring& line) override;

    QTableView* GetLogList() const { return m_logList; }
    QProgressBar* GetProgressBar() const { return m_progressBar; }
    // The journal of the finished run that the undo button takes back.
    const std::optional<std::filesystem::path>& GetUndoableRun() const { return m_undoable; }
    const CLogModel& GetLog() const { return *m_log; }
    CTrackOrganizer& GetOrganizer() { return m_organizer; }

    // The page's buttons.
    void OnStart();
    void OnPrevious();
    void OnPreview();
    void OnUndo();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Job { Sort, Preview, Undo };

    // Opens a fresh path list file and hands the page's settings to the
    // organizer; false, after the error box, when one is missing.
    bool PrepareOrganizer();
    void StartWorker(Job job, std::function<void()> body);
    void OnWorkerDone();
    // Enables and shows the buttons for the page's state.
    void UpdateButtons();
    // Shows the log's new lines and the progress.
    void OnFlushTimer();
    // Takes the lines posted so far into the log list and keeps the newest in view.
    void FlushLog();
    bool AskOnUiThread();
    // Makes the removal question's box once, hidden, for every run to reuse:
    // building it looks up its icons in the desktop's icon theme, which takes
    // tens of milliseconds that a run should not wait for.
    void PrepareQuestion();

    CTrackOrganizer m_organizer;
    CLogModel* m_log = nullptr;
    QTableView* m_logList = nullptr;
    QProgressBar* m_progressBar = nullptr;
    std::unique_ptr<CRunProgress> m_progress;
    QTimer m_flushTimer;
    CUiThreadCall m_uiCall{*this};
    QMessageBox* m_questionBox = nullptr;
    // The question box while it is open, so that a stop can answer it.
    QMessageBox* m_question = nullptr;
    std::thread m_worker;
    Job m_job = Job::Sort;
    SortOutcome m_outcome = SortOutcome::Finished;
    std::optional<SortOutcome> m_lastOutcome;
    // Set by the worker before it says it is done; read after the join.
    std::optional<std::filesystem::path> m_undoableFromRun;
    bool m_undone = false;
    std::optional<std::filesystem::path> m_undoable;
};
