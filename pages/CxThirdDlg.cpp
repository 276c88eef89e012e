#include "pages/CxThirdDlg.h"

#include "engine/SortThreadProc.h"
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

std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

} // namespace

const QString CxThirdDlg::kStartCaption = QStringLiteral("开始整理");
const QString CxThirdDlg::kNextCaption = QStringLiteral("下一次整理");

CxThirdDlg::CxThirdDlg(QWidget* owner) : CStepPage(owner) {
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &CxThirdDlg::FlushLog);
}

CxThirdDlg::~CxThirdDlg() {
    // The worker uses the organizer and this page until it returns, so it is
    // stopped and waited for before either goes.
    StopRun();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool CxThirdDlg::Create() {
    if (!CreatePage(ResourceId::RunPage)) {
        return false;
    }
    m_log = new CLogModel(QStringLiteral("整理报告"), this);
    m_logList = CDialogBuilder::Control<QTableView>(*this, kLogList);
    if (m_logList) {
        m_logList->setModel(m_log);
        m_logList->horizontalHeader()->resizeSection(0, kLogColumnWidth);
        m_logList->setAccessibleName(QStringLiteral("整理报告"));
    }
    OnClicked(kStart, &CxThirdDlg::OnStart);
    OnClicked(kPrevious, &CxThirdDlg::OnPrevious);
    return true;
}

void CxThirdDlg::SetStartCaption(const QString& caption) {
    if (QPushButton* start = GetButton(kStart)) {
        start->setText(caption);
    }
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
    return owner ? owner->GetRunSettings().IsId3v2First() : true;
}

void CxThirdDlg::OnStart() {
    if (GetStartCaption() == kNextCaption) {
        m_organizer.Reset();
        hide();
        if (QWidget* owner = parentWidget()) {
            owner->show();
        }
        return;
    }
    // One run at a time: a second worker on the same organizer and path list
    // file would spoil both runs.
    if (IsRunning()) {
        return;
    }
    AddLogLine(L"Tunebrisk 0.2 音乐整理软件");
    m_organizer.OpenPathList(this);
    const QString folderRule = GetFolderRule();
    if (folderRule.isEmpty()) {
        ShowError(QStringLiteral("请指定目标文件夹的命名规则"));
        return;
    }
    m_organizer.SetFolderRule(folderRule.toStdWString());
    const QString renameRule = GetRenameRule();
    if (renameRule.isEmpty()) {
        ShowError(QStringLiteral("请指定文件的重命名规则"));
        return;
    }
    m_organizer.SetRenameRule(renameRule.toStdWString());
    const QString targetFolder = GetTargetFolder();
    if (targetFolder.isEmpty()) {
        ShowError(QStringLiteral("请指定目标文件夹"));
        return;
    }
    m_organizer.SetTargetFolder(ToPath(targetFolder));
    m_organizer.SetTagOrder(IsId3v2First());
    StartWorker();
}

void CxThirdDlg::OnPrevious() {
    if (CWizardOwner* owner = GetOwner()) {
        MoveTo(owner->GetSettingsWindow());
    }
}

void CxThirdDlg::StartWorker() {
    m_uiCall.Arm();
    if (QPushButton* start = GetButton(kStart)) {
        start->setEnabled(false);
    }
    m_flushTimer.start();
    // A path list file that could not be made is the engine's to report:
    // the run then ends at once with a line that says so.
    m_worker = std::thread([this] { m_outcome = SortThreadProc(m_organizer, *this); });
}

void CxThirdDlg::OnWorkerDone() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_lastOutcome = m_outcome;
    m_flushTimer.stop();
    FlushLog();
    SetStartCaption(kNextCaption);
    if (QPushButton* start = GetButton(kStart)) {
        start->setEnabled(true);
    }
}

void CxThirdDlg::StopRun() {
    if (!IsRunning()) {
        return;
    }
    m_organizer.RequestStop();
    m_uiCall.Cancel();
    if (m_question) {
        m_question->done(QMessageBox::No);
    }
}

void CxThirdDlg::FlushLog() {
    if (m_log && m_log->Flush() && m_logList) {
        m_logList->scrollToBottom();
    }
}

int CxThirdDlg::GetSourceCount() {
    return m_uiCall
        .Run<int>([this] {
            CWizardOwner* owner = GetOwner();
            return owner ? owner->GetSources().GetSourceCount() : 0;
        })
        .value_or(0);
}

SortSource CxThirdDlg::GetSource(int index) {
    const auto row = m_uiCall.Run<std::pair<QString, int>>([this, index] {
        CWizardOwner* owner = GetOwner();
        if (!owner) {
            return std::pair<QString, int>();
        }
        const CSourceList& sources = owner->GetSources();
        return std::pair(sources.GetSourcePath(index), sources.GetSourceKind(index));
    });
    if (!row || row->first.isEmpty()) {
        return {};
    }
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

void CxThirdDlg::PostLogLine(const std::wstring& line) {
    m_log->Post(platform::WideToUtf8(line));
}

bool CxThirdDlg::AskRemoveSources() {
    return m_uiCall.Run<bool>([this] { return AskOnUiThread(); }).value_or(false);
}

bool CxThirdDlg::AskOnUiThread() {
    FlushLog();
    PrepareQuestion();
    m_question = m_questionBox;
    const int answer = m_questionBox->exec();
    m_question = nullptr;
    return answer == QMessageBox::Yes && !m_organizer.IsStopRequested();
}

void CxThirdDlg::PrepareQuestion() {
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
    // Posted, so that the worker never waits here.
    QMetaObject::invokeMethod(
        this, [this] { OnWorkerDone(); }, Qt::QueuedConnection);
}
