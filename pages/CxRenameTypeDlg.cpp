#include "pages/CxRenameTypeDlg.h"

#include "res/CStringTable.h"
#include "res/ResourceIds.h"
#include "res/ui/CDialogBuilder.h"

#include <QStatusBar>

CxRenameTypeDlg::CxRenameTypeDlg(QWidget* parent) : QDialog(parent) {
    OnInitDialog();
}

void CxRenameTypeDlg::OnInitDialog() {
    CDialogBuilder::Build(ResourceId::RenameRuleManager, *this);
    // The status bar takes the bottom edge of the client area, below the controls.
    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->showMessage(CStringTable::Load(ResourceId::RuleStatusString));
    const int barHeight = m_statusBar->sizeHint().height();
    m_statusBar->setGeometry(0, height() - barHeight, width(), barHeight);
}
