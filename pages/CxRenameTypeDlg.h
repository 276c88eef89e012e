#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;

// The rename rule manager: a small dialog in which the user adds rename rules
// to the settings page's list. It works on a copy of that list and writes the
// copy back only when the user confirms it.
class CxRenameTypeDlg : public QDialog {
    Q_OBJECT

public:
    // rules is the settings page's rename rule list.
    CxRenameTypeDlg(QWidget* parent, QComboBox& rules);

    // True when the rule holds one of the placeholders %Title, %Artist,
    // %Album, %Comment or %Year, exactly so, anywhere.
    static bool IsValidRule(const QString& rule);

    // "+": adds the edit's rule to the working copy when it is valid, and
    // says in the status bar what happened.
    void OnAdd();
    // "确定": the working copy replaces the settings page's list, whose first
    // entry is then selected.
    void accept() override;

    QStatusBar* GetStatusBar() const { return m_statusBar; }
    // The status bar's one pane, which shows the result of the last "+".
    QLabel* GetStatusPane() const { return m_statusPane; }
    QListWidget* GetRuleList() const { return m_ruleList; }
    QLineEdit* GetRuleEdit() const { return m_ruleEdit; }

    QString m_strRule;

private:
    void OnInitDialog();
    void SizeStatusPane(const QStringList& texts);
    void ShowStatus(const QString& text);

    QComboBox& m_rules;
    QListWidget* m_ruleList = nullptr;
    QLineEdit* m_ruleEdit = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_statusPane = nullptr;
};
