#pragma once

#include <QDialog>

class QStatusBar;

// The rename rule manager: a small dialog in which the user adds rename rules
// to the settings page's list.
class CxRenameTypeDlg : public QDialog {
    Q_OBJECT

public:
    explicit CxRenameTypeDlg(QWidget* parent);

    QStatusBar* GetStatusBar() const { return m_statusBar; }

private:
    void OnInitDialog();

    QStatusBar* m_statusBar = nullptr;
};
