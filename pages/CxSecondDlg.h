#pragma once

#include "pages/CRunSettings.h"
#include "pages/CStepPage.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The wizard's second step: rename rule, folder rule, target folder and tag
// order. The choices live in the page's controls and in the target folder
// member; nothing is stored anywhere else.
class CxSecondDlg : public CStepPage, public CRunSettings {
    Q_OBJECT

public:
    explicit CxSecondDlg(QWidget* owner);

    // Makes the page's window from its template, hidden, over its owner, with
    // every list filled and its first choice selected.
    bool Create();

    // Exchanges the target folder member with its edit box: save takes the
    // edit's text into the member, otherwise the edit shows the member.
    void UpdateData(bool save);

    // What a run reads, on the user-interface thread.
    QString GetFolderRule() const override;
    QString GetRenameRule() const override;
    QString GetTargetFolder() const override { return m_strTargetFolder; }
    bool IsId3v2First() const override;
    bool IsMovingCompanions() const override;

    QComboBox* GetRenameRuleList() const { return m_renameRules; }

    // The page's buttons.
    void OnManageFormats();
    void OnBrowse();
    void OnNext();
    void OnPrevious();

    QString m_strTargetFolder;

private:
    QComboBox* m_renameRules = nullptr;
    QLineEdit* m_targetEdit = nullptr;
    QComboBox* m_firstLevel = nullptr;
    QComboBox* m_secondLevel = nullptr;
    QComboBox* m_tagOrder = nullptr;
    QCheckBox* m_moveCompanions = nullptr;
};
