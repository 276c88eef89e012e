#include "pages/CxThirdDlg.h"

#include "res/ResourceIds.h"

CxThirdDlg::CxThirdDlg(QWidget* owner) : CStepPage(owner) {}

bool CxThirdDlg::Create() {
    return CreatePage(ResourceId::RunPage);
}
