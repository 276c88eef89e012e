#pragma once

#include "pages/CSourceList.h"
#include "pages/CStepPage.h"

#include <QString>

class QStandardItemModel;
class QTableView;

// The wizard's first step, where the user lists the files and folders to
// sort. The list is the only store of these choices: one row per source, its
// text the full path and its kind flag 0 for a file and 1 for a folder, in
// the order added, duplicates allowed.
class CxFirstDlg : public CStepPage, public CSourceList {
    Q_OBJECT

public:
    // What a row of the sources list holds besides its text.
    enum SourceKind { File = 0, Folder = 1 };

    explicit CxFirstDlg(QWidget* owner);

    // Makes the page's window from its template, hidden, over its owner.
    bool Create();

    // The list's rows, read on the user-interface thread.
    int GetSourceCount() const override;
    QString GetSourcePath(int row) const override;
    int GetSourceKind(int row) const override;
    // Appends a row at the end of the list.
    void AddSource(const QString& path, int kind);

    QTableView* GetList() const { return m_list; }

    // The page's buttons.
    void OnAddFile();
    void OnAddFolder();
    void OnDeleteSelected();
    void OnDeleteAll();
    void OnNext();

private:
    QTableView* m_list = nullptr;
    QStandardItemModel* m_sources = nullptr;
};
