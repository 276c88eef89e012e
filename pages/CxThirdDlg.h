#pragma once

#include "pages/CStepPage.h"

// The wizard's third step, which runs a sort and shows its log.
class CxThirdDlg : public CStepPage {
    Q_OBJECT

public:
    explicit CxThirdDlg(QWidget* owner);

    // Makes the page's window from its template, hidden, over its owner.
    bool Create();
};
