/*
 * Fills the wizard's settings page and answers a run's questions about it. Create finds the
 * controls, fills their lists and connects the buttons; the getters then read the controls anew on
 * each call. The target folder is the exception: it is held in m_strTargetFolder, and UpdateData
 * carries it to and from its edit box.
 */
#include "pages/CxSecondDlg.h"

#include "pages/CWizardOwner.h"
#include "pages/CxRenameTypeDlg.h"
#include "res/ResourceIds.h"
#include "ui/CChooser.h"
#include "ui/CDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

constexpr int kRenameRules = 1009;
constexpr int kManageFormats = 1000;
constexpr int kNext = 1012;
constexpr int kPrevious = 1014;
constexpr int kTargetFolder = 1023;
constexpr int kBrowse = 1022;
constexpr int kFirstLevel = 1025;
constexpr int kSecondLevel = 1026;
constexpr int kTagOrder = 1028;

} // namespace

CxSecondDlg::CxSecondDlg(QWidget* owner) : CStepPage(owner) {}

bool CxSecondDlg::Create() {
    if (!CreatePage(ResourceId::SettingsPage)) {
        return false;
    }
    m_renameRules = CDialogBuilder::Control<QComboBox>(*this, kRenameRules);
    m_targetEdit = CDialogBuilder::Control<QLineEdit>(*this, kTargetFolder);
    m_firstLevel = CDialogBuilder::Control<QComboBox>(*this, kFirstLevel);
    m_secondLevel = CDialogBuilder::Control<QComboBox>(*this, kSecondLevel);
    m_tagOrder = CDialogBuilder::Control<QComboBox>(*this, kTagOrder);
    m_moveCompanions = CDialogBuilder::Control<QCheckBox>(*this, ControlId::MoveCompanions);
    // Checked before the first use, so the lines below can work on the controls without null
    // tests.
    if (!m_renameRules || !m_targetEdit || !m_firstLevel || !m_secondLevel || !m_tagOrder ||
        !m_moveCompanions) {
        return false;
    }
    // The tag order list is a sorted one, but its two entries keep the order
    // they are put in.
    m_tagOrder->insertItem(0, QStringLiteral("ID3v2 > ID3v1"));
    m_tagOrder->insertItem(1, QStringLiteral("ID3v1 > ID3v2"));
    // IsId3v2First tests for index 0, so the entry that puts ID3v2 first has to stay at that
    // index.
    m_tagOrder->setCurrentIndex(0);
    m_renameRules->insertItem(0, QStringLiteral("%Artist - %Title"));
    m_renameRules->insertItem(1, QStringLiteral("%Album - %Title"));
    m_renameRules->insertItem(2, QStringLiteral("%Artist - %Album - %Title"));
    m_firstLevel->setCurrentIndex(1);
    m_secondLevel->setCurrentIndex(0);
    m_renameRules->setCurrentIndex(0);
    UpdateData(false);
    OnClicked(kManageFormats, &CxSecondDlg::OnManageFormats);
    OnClicked(kBrowse, &CxSecondDlg::OnBrowse);
    OnClicked(kNext, &CxSecondDlg::OnNext);
    OnClicked(kPrevious, &CxSecondDlg::OnPrevious);
    return true;
}

void CxSecondDlg::UpdateData(bool save) {
    if (!m_targetEdit) {
        return;
    }
    if (save) {
        m_strTargetFolder = m_targetEdit->text();
    } else {
        m_targetEdit->setText(m_strTargetFolder);
        // Brings the start of a long path into view instead of its end.
        m_targetEdit->setCursorPosition(0);
    }
}

QString CxSecondDlg::GetFolderRule() const {
    if (!m_firstLevel || !m_secondLevel) {
        return {};
    }
    const QString first = m_firstLevel->currentText();
    // An empty rule tells the run page that the setting is missing, and PrepareOrganizer then
    // refuses to start.
    if (first.isEmpty()) {
        return {};
    }
    const QString second = m_secondLevel->currentText();
    if (second.isEmpty()) {
        return {};
    }
    // "No" stands for no second level: X with "No" gives "X", while X with Y gives "X|Y".
    if (second == QStringLiteral("No")) {
        return first;
    }
    return first + QLatin1Char('|') + second;
}

QString CxSecondDlg::GetRenameRule() const {
    return m_renameRules ? m_renameRules->currentText() : QString();
}

bool CxSecondDlg::IsId3v2First() const {
    return m_tagOrder && m_tagOrder->currentIndex() == 0;
}

bool CxSecondDlg::IsMovingCompanions() const {
    return m_moveCompanions && m_moveCompanions->isChecked();
}

void CxSecondDlg::OnManageFormats() {
    if (!m_renameRules) {
        return;
    }
    // The dialog holds a reference to the live combo box and has updated it by the time exec
    // returns, so the result needs no handling here.
    CxRenameTypeDlg manager(this, *m_renameRules);
    manager.exec();
}

void CxSecondDlg::OnBrowse() {
    const std::optional<QString> folder =
        CChooser::Current().ChooseFolder(this, QStringLiteral("设置目标文件夹"));
    // A cancelled choice keeps the folder chosen before.
    if (!folder || folder->isEmpty()) {
        return;
    }
    // The member is set first because UpdateData(false) copies it into the edit; the old folder
    // would be shown otherwise.
    m_strTargetFolder = *folder;
    UpdateData(false);
}

void CxSecondDlg::OnNext() {
    // A typed folder reaches the member only here, so this has to come before the empty test
    // below. GetTargetFolder hands the same member to the run.
    UpdateData(true);
    CWizardOwner* owner = GetOwner();
    // The run page's button is relabelled on every press, even when the
    // move is then refused.
    if (owner) {
        owner->PrepareRunPage();
    }
    if (m_strTargetFolder.isEmpty()) {
        ShowError(QStringLiteral("请指定目标文件夹,再进入第三步"));
        return;
    }
    if (owner) {
        MoveTo(owner->GetRunWindow());
    }
}

void CxSecondDlg::OnPrevious() {
    if (CWizardOwner* owner = GetOwner()) {
        MoveTo(owner->GetSourcesWindow());
    }
}
