#include "pages/CxFirstDlg.h"

#include "res/ResourceIds.h"

CxFirstDlg::CxFirstDlg(QWidget* owner) : CStepPage(owner) {}

bool CxFirstDlg::Create() {
    return CreatePage(ResourceId::SourcesPage);
}
