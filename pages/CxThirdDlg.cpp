/*
 * Carries out the sort, preview and undo jobs on one worker thread and keeps the page in step with
 * them. A button handler checks the page's state and calls StartWorker; the worker reports lines
 * and progress, and OnSortDone queues OnWorkerDone on the page's thread, which joins the worker
 * and takes over the results. Worker calls that need an answer go through m_uiCall, while posted
 * lines and progress wait for the flush timer. A joinable m_worker is what marks a job as going.
 */
#include "pages/CxThirdDlg.h"

#include "engine/DryRun.h"
#include "engine/SortThreadProc.h"
#include "journal/UndoJournal.h"
#include "pages/CLogModel.h"
#include "pages/CRunSettings.h"
#include "pages/CSourceList.h"
#include "pages/CWizardOwner.h"
#include "platform/TextCodec.h"
#include "res/ResourceIds.h"
#include "ui/CDialogBuilder.h"

#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <utility>

namespace {

constexpr int kLogList = 1002;
constexpr int kStart = 1015;
constexpr int kPrevious = 1014;
constexpr int kLogColumnWidth = 500;
// Lines are taken into the list in batches, so that a run of many thousand
// files repaints the list a few times a second instead of once per file.
constexpr int kFlushMs = 50;

const QString kApplicationTitle = QStringLiteral("Tunebrisk");

// QFile::encodeName gives the bytes Qt itself uses for a file name, so the engine and Qt name the
// same file.
std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

} // namespace

const QString CxThirdDlg::kStartCaption = QStringLiteral("开始整理");
const QString CxThirdDlg::kNextCaption = QStringLiteral("下一次整理");
const QString CxThirdDlg::kUndoQuestion = QStringLiteral("撤销本次整理？");

CxThirdDlg::CxThirdDlg(QWidget* owner) : CStepPage(owner) {
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &CxThirdDlg::OnFlushTimer);
}

CxThirdDlg::~CxThirdDlg() {
    // The worker uses the organizer and this page until it returns, so it is
    // stopped and waited for before either goes.
    StopRun();
    // StopRun has to come first: a worker waiting for an answer from this thread could otherwise
    // never finish and be joined.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool CxThirdDlg::Create() {
    if (!CreatePage(ResourceId::RunPage)) {
        return false;
    }
    // Made before any job can start, because AddLogLine and PostLogLine use m_log without a null
    // test.
    m_log = new CLogModel(QStringLiteral("整理报告"), this);
    m_logList = CDialogBuilder::Control<QTableView>(*this, kLogList);
    if (m_logList) {
        m_logList->setModel(m_log);
        m_logList->horizontalHeader()->resizeSection(0, kLogColumnWidth);
        m_logList->setAccessibleName(QStringLiteral("整理报告"));
    }
    m_progressBar = CDialogBuilder::Control<QProgressBar>(*this, ControlId::RunProgress);
    if (m_progressBar) {
        m_progressBar->setAccessibleName(QStringLiteral("整理进度"));
    }
    m_progress = std::make_unique<CRunProgress>(m_progressBar, *this);
    OnClicked(kStart, &CxThirdDlg::OnStart);
    OnClicked(kPrevious, &CxThirdDlg::OnPrevious);
    OnClicked(ControlId::Preview, &CxThirdDlg::OnPreview);
    OnClicked(ControlId::UndoRun, &CxThirdDlg::OnUndo);
    return true;
}

void CxThirdDlg::SetStartCaption(const QString& caption) {
    if (QPushButton* start = GetButton(kStart)) {
        start->setText(caption);
    }
    // The undo button's visibility depends on the caption, so a new caption needs a fresh look at
    // the buttons.
    UpdateButtons();
}

QString CxThirdDlg::GetStartCaption() const {
    const QPushButton* start = GetButton(kStart);
    return start ? start->text() : QString();
}

QString CxThirdDlg::GetFolderRule() const {
    CWizardOwner* owner = GetOwner();
    return owner ? owner->GetRunSettings().GetFolderRule() : QString();
}

QString CxThirdDlg::GetRenameRule() const {
    CWizardOwner* owner = GetOwner();
    return owner ? owner->GetRunSettings().GetRenameRule() : QString();
}

QString CxThirdDlg::GetTargetFolder() const {
    CWizardOwner* owner = GetOwner();
    return owner ? owner->GetRunSettings().GetTargetFolder() : QString();
}

bool CxThirdDlg::IsId3v2First() const {
    CWizardOwner* owner = GetOwner();
    // Without an owner the answer is ID3v2 first, which is also the settings page's starting
    // choice.
    return owner ? owner->GetRunSettings().IsId3v2First() : true;
}

void CxThirdDlg::OnStart() {
    // One job at a time: a second worker on the same organizer and path list
    // file would spoil both.
    if (IsRunning()) {
        return;
    }
    // After a finished run the same button leads back to the owner window: the press clears the
    // last run's state and starts nothing.
    if (GetStartCaption() == kNextCaption) {
        m_organizer.Reset();
        m_undoable.reset();
        if (m_progress) {
            m_progress->Clear();
        }
        UpdateButtons();
        hide();
        if (QWidget* owner = parentWidget()) {
            owner->show();
        }
        return;
    }
    AddLogLine(L"Tunebrisk 0.2 音乐整理软件");
    if (PrepareOrganizer()) {
        // m_outcome is assigned only after SortThreadProc returns, which may be later than its end
        // message. OnWorkerDone joins the thread before reading the value, so it is complete by
        // then.
        StartWorker(Job::Sort, [this] { m_outcome = SortThreadProc(m_organizer, *this); });
    }
}

void CxThirdDlg::OnPreview() {
    if (IsRunning()) {
        return;
    }
    if (PrepareOrganizer()) {
        StartWorker(Job::Preview, [this] { DryRunThreadProc(m_organizer, *this); });
    }
}

void CxThirdDlg::OnUndo() {
    if (IsRunning() || !m_undoable) {
        return;
    }
    QMessageBox question(QMessageBox::Question, kApplicationTitle, kUndoQuestion,
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes) {
        return;
    }
    // The journal's path is copied into the job, so the worker does not touch m_undoable, which
    // belongs to the user-interface thread.
    StartWorker(Job::Undo, [this, journal = *m_undoable] {
        const UndoOutcome outcome =
            UndoJournal(journal, *this,
                        [this](std::int32_t done, std::int32_t total) { OnProgress(done, total); });
        // A journal already undone counts as success, since nothing is left to take back. After
        // any other outcome m_undoable is kept and the undo button stays.
        m_undone = outcome == UndoOutcome::Complete || outcome == UndoOutcome::AlreadyUndone;
        // The undo posts its own end; without this the thread would stay joinable and the page
        // would count as running.
        OnSortDone();
    });
}

bool CxThirdDlg::PrepareOrganizer() {
    // A path list file that could not be made is the engine's to report:
    // the run then ends at once with a line that says so.
    m_organizer.OpenPathList(this);
    const QString folderRule = GetFolderRule();
    // Settings are checked in turn and the first missing one ends the attempt. Those already
    // handed over do no harm, as the next attempt sets them again.
    if (folderRule.isEmpty()) {
        ShowError(QStringLiteral("请指定目标文件夹的命名规则"));
        return false;
    }
    m_organizer.SetFolderRule(folderRule.toStdWString());
    const QString renameRule = GetRenameRule();
    if (renameRule.isEmpty()) {
        ShowError(QStringLiteral("请指定文件的重命名规则"));
        return false;
    }
    m_organizer.SetRenameRule(renameRule.toStdWString());
    const QString targetFolder = GetTargetFolder();
    if (targetFolder.isEmpty()) {
        ShowError(QStringLiteral("请指定目标文件夹"));
        return false;
    }
    m_organizer.SetTargetFolder(ToPath(targetFolder));
    m_organizer.SetTagOrder(IsId3v2First());
    if (CWizardOwner* owner = GetOwner()) {
        m_organizer.SetCompanions(owner->GetRunSettings().IsMovingCompanions());
    }
    return true;
}

void CxThirdDlg::OnPrevious() {
    if (CWizardOwner* owner = GetOwner()) {
        MoveTo(owner->GetSettingsWindow());
    }
}

void CxThirdDlg::StartWorker(Job job, std::function<void()> body) {
    // The call gate, the job and its result fields are set before the thread exists, so the worker
    // finds them ready without a lock.
    m_uiCall.Arm();
    m_job = job;
    // Only a new sort drops the previous journal; after a preview the last run can still be
    // undone.
    if (job == Job::Sort) {
        m_undoable.reset();
        m_undoableFromRun.reset();
    }
    m_undone = false;
    if (m_progress) {
        m_progress->Begin();
    }
    m_flushTimer.start();
    // m_worker must not be joinable here, because assigning to a joinable std::thread terminates
    // the program. The button handlers test IsRunning for that reason too.
    m_worker = std::thread(std::move(body));
    // Comes after the assignment, since IsRunning looks at m_worker; any earlier and the buttons
    // would stay enabled.
    UpdateButtons();
}

void CxThirdDlg::OnWorkerDone() {
    // The join makes the worker's results readable here and turns IsRunning false, which
    // UpdateButtons relies on below.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_flushTimer.stop();
    // Takes in the lines posted since the last tick, which the stopped timer would no longer pick
    // up.
    FlushLog();
    if (m_progress) {
        m_progress->End();
    }
    switch (m_job) {
    case Job::Sort:
        m_lastOutcome = m_outcome;
        // Stays empty when the run reported no journal, and the undo button then remains hidden.
        m_undoable = m_undoableFromRun;
        SetStartCaption(kNextCaption);
        break;
    case Job::Undo:
        if (m_undone) {
            m_undoable.reset();
        }
        break;
    case Job::Preview:
        break;
    }
    UpdateButtons();
}

void CxThirdDlg::UpdateButtons() {
    const bool running = IsRunning();
    if (QPushButton* start = GetButton(kStart)) {
        start->setEnabled(!running);
    }
    if (QPushButton* preview = GetButton(ControlId::Preview)) {
        preview->setEnabled(!running);
    }
    if (QPushButton* undo = GetButton(ControlId::UndoRun)) {
        undo->setVisible(m_undoable.has_value() && GetStartCaption() == kNextCaption);
        undo->setEnabled(!running);
    }
}

void CxThirdDlg::OnFlushTimer() {
    FlushLog();
    if (m_progress) {
        m_progress->Show();
    }
}

void CxThirdDlg::StopRun() {
    if (!IsRunning()) {
        return;
    }
    // The stop is requested before waiting calls are released, so a worker let go by Cancel can
    // already see it.
    m_organizer.RequestStop();
    m_uiCall.Cancel();
    if (m_question) {
        // Ends the exec call in AskOnUiThread with the answer No.
        m_question->done(QMessageBox::No);
    }
}

void CxThirdDlg::FlushLog() {
    // The view moves only when Flush returns true; on other ticks the user's scroll position is
    // left alone.
    if (m_log && m_log->Flush() && m_logList) {
        m_logList->scrollToBottom();
    }
}

// A call cut off by StopRun has no value and counts as 0 sources.
int CxThirdDlg::GetSourceCount() {
    return m_uiCall
        .Run<int>([this] {
            CWizardOwner* owner = GetOwner();
            return owner ? owner->GetSources().GetSourceCount() : 0;
        })
        .value_or(0);
}

SortSource CxThirdDlg::GetSource(int index) {
    // Path and kind are fetched in one call, so both come from the same state of the list.
    const auto row = m_uiCall.Run<std::pair<QString, int>>([this, index] {
        CWizardOwner* owner = GetOwner();
        if (!owner) {
            return std::pair<QString, int>();
        }
        const CSourceList& sources = owner->GetSources();
        return std::pair(sources.GetSourcePath(index), sources.GetSourceKind(index));
    });
    // A cancelled call, a missing owner and an empty path all end in an empty source.
    if (!row || row->first.isEmpty()) {
        return {};
    }
    // Kind 0 gives false and any other kind gives true.
    return {ToPath(row->first), row->second != 0};
}

void CxThirdDlg::AddLogLine(const std::wstring& line) {
    // The line is in the list, after every line posted before it, when the
    // call returns.
    m_log->Post(platform::WideToUtf8(line));
    m_uiCall.Run<bool>([this] {
        FlushLog();
        return true;
    });
}

// Unlike AddLogLine this does not wait: the line shows at the next flush, normally within one 50
// ms tick.
void CxThirdDlg::PostLogLine(const std::wstring& line) {
    m_log->Post(platform::WideToUtf8(line));
}

void CxThirdDlg::OnProgress(std::int32_t done, std::int32_t total) {
    m_progress->Post(done, total);
}

// Written on the worker into a field of its own; OnWorkerDone copies it to m_undoable after the
// join.
void CxThirdDlg::OnUndoableRun(const std::filesystem::path& journal) {
    m_undoableFromRun = journal;
}

bool CxThirdDlg::AskRemoveSources() {
    // A question cut off by a stop counts as No, so the removal is not approved.
    return m_uiCall.Run<bool>([this] { return AskOnUiThread(); }).value_or(false);
}

bool CxThirdDlg::AskOnUiThread() {
    FlushLog();
    PrepareQuestion();
    // Set only while the box is open, which is how StopRun knows whether there is a question to
    // close.
    m_question = m_questionBox;
    const int answer = m_questionBox->exec();
    m_question = nullptr;
    // A stop request outweighs a Yes.
    return answer == QMessageBox::Yes && !m_organizer.IsStopRequested();
}

void CxThirdDlg::PrepareQuestion() {
    // Both showEvent and AskOnUiThread come here, so a box already made is kept, and a run that
    // outpaces the timer still gets one.
    if (m_questionBox) {
        return;
    }
    m_questionBox = new QMessageBox(QMessageBox::Question, kApplicationTitle,
                                    QStringLiteral("删除来源文件夹？"),
                                    QMessageBox::Yes | QMessageBox::No, this);
}

void CxThirdDlg::showEvent(QShowEvent* event) {
    CStepPage::showEvent(event);
    // Made once the page has been drawn, long before a user could press
    // Start, so that neither the page's first frame nor a run waits for it.
    QTimer::singleShot(0, this, &CxThirdDlg::PrepareQuestion);
}

void CxThirdDlg::OnSortDone() {
    // Posted, so that the worker never waits here; also the end of a preview
    // and of an undo.
    QMetaObject::invokeMethod(
        this, [this] { OnWorkerDone(); }, Qt::QueuedConnection);
}
