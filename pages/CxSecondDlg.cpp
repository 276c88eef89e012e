#include "pages/CxSecondDlg.h"

#include "res/ResourceIds.h"

CxSecondDlg::CxSecondDlg(QWidget* owner) : CStepPage(owner) {}

bool CxSecondDlg::Create() {
    return CreatePage(ResourceId::SettingsPage);
}
