#pragma once

#include "pages/CStepPage.h"

// The wizard's second step: rename rule, folder rule, target folder and tag order.
class CxSecondDlg : public CStepPage {
    Q_OBJECT

public:
    explicit CxSecondDlg(QWidget* owner);

    // Makes the page's window from its template, hidden, over its owner.
    bool Create();
};
