/*
 * Keeps the files and folders to sort in an item model that the table view displays. Create builds
 * the page, attaches the model and connects the buttons; from then on the add handlers append what
 * a chooser returns, the delete handlers remove rows, and the getters read the same model by row.
 * OnNext moves on to the settings page only when the list has a row.
 */
#include "pages/CxFirstDlg.h"

#include "pages/CWizardOwner.h"
#include "res/ResourceIds.h"
#include "ui/CChooser.h"
#include "ui/CDialogBuilder.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>

namespace {

constexpr int kSourcesList = 1016;
constexpr int kAddFile = 1017;
constexpr int kAddFolder = 1001;
constexpr int kDeleteSelected = 1003;
constexpr int kDeleteAll = 1004;
constexpr int kNext = 1012;
// The kind is stored on the item beside its text, so the text stays the bare path.
constexpr int kKindRole = Qt::UserRole;
constexpr int kPathColumnWidth = 450;

} // namespace

CxFirstDlg::CxFirstDlg(QWidget* owner) : CStepPage(owner) {}

bool CxFirstDlg::Create() {
    if (!CreatePage(ResourceId::SourcesPage)) {
        return false;
    }
    m_list = CDialogBuilder::Control<QTableView>(*this, kSourcesList);
    // Made even when the template has no table, so that sources can still be added and read
    // without a view.
    m_sources = new QStandardItemModel(0, 1, this);
    m_sources->setHorizontalHeaderLabels({QStringLiteral("完整路径")});
    if (m_list) {
        m_list->setModel(m_sources);
        // Full-row select and grid lines.
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setShowGrid(true);
        m_list->horizontalHeader()->resizeSection(0, kPathColumnWidth);
        m_list->setAccessibleName(QStringLiteral("完整路径"));
    }
    OnClicked(kAddFile, &CxFirstDlg::OnAddFile);
    OnClicked(kAddFolder, &CxFirstDlg::OnAddFolder);
    OnClicked(kDeleteSelected, &CxFirstDlg::OnDeleteSelected);
    OnClicked(kDeleteAll, &CxFirstDlg::OnDeleteAll);
    OnClicked(kNext, &CxFirstDlg::OnNext);
    return true;
}

int CxFirstDlg::GetSourceCount() const {
    // Before Create there is no model and the count is 0, so the range checks in GetSourcePath and
    // GetSourceKind also keep them from a null model.
    return m_sources ? m_sources->rowCount() : 0;
}

QString CxFirstDlg::GetSourcePath(int row) const {
    if (row < 0 || row >= GetSourceCount()) {
        return {};
    }
    return m_sources->item(row)->text();
}

int CxFirstDlg::GetSourceKind(int row) const {
    if (row < 0 || row >= GetSourceCount()) {
        return File;
    }
    return m_sources->item(row)->data(kKindRole).toInt();
}

void CxFirstDlg::AddSource(const QString& path, int kind) {
    if (!m_sources) {
        return;
    }
    auto* item = new QStandardItem(path);
    item->setData(kind, kKindRole);
    // The item's text is the path that GetSourcePath returns, so editing in the table would change
    // the source itself.
    item->setEditable(false);
    item->setToolTip(path);
    // The model owns the item from here on and deletes it with its row.
    m_sources->appendRow(item);
}

void CxFirstDlg::OnAddFile() {
    const QStringList filters{QStringLiteral("mp3文件 (*.mp3)"), QStringLiteral("wma文件 (*.wma)"),
                              QStringLiteral("所有文件 (*)")};
    const std::optional<QString> path =
        CChooser::Current().OpenFile(this, QStringLiteral("打开"), filters, QStringLiteral("mp3"));
    if (path && !path->isEmpty()) {
        AddSource(*path, File);
    }
}

void CxFirstDlg::OnAddFolder() {
    // A path of any length is taken: a folder the user chose is never dropped
    // for being deep.
    const std::optional<QString> path =
        CChooser::Current().ChooseFolder(this, QStringLiteral("添加包含歌曲的文件夹:"));
    if (path && !path->isEmpty()) {
        AddSource(*path, Folder);
    }
}

void CxFirstDlg::OnDeleteSelected() {
    if (!m_list || !m_list->selectionModel()) {
        return;
    }
    // Every selected row goes, from the last up so that the row numbers still
    // to be removed stay valid.
    QList<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) {
        rows << index.row();
    }
    // With rows 1 and 3 selected, removing 1 first would turn row 3 into row 2, and the second
    // removal would hit the wrong row.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) {
        m_sources->removeRow(row);
    }
}

void CxFirstDlg::OnDeleteAll() {
    if (m_sources) {
        // Removing the rows, rather than clearing the model, keeps the column's header label.
        m_sources->removeRows(0, m_sources->rowCount());
    }
}

void CxFirstDlg::OnNext() {
    if (GetSourceCount() == 0) {
        ShowError(QStringLiteral("请添加待整理的文件夹或文件,再进入第二步"));
        return;
    }
    // A page made without an owner has nowhere to go and stays as it is.
    if (CWizardOwner* owner = GetOwner()) {
        MoveTo(owner->GetSettingsWindow());
    }
}
