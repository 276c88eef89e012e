#pragma once

#include "pages/CStepPage.h"

// The wizard's first step, where the user lists the files and folders to sort.
class CxFirstDlg : public CStepPage {
    Q_OBJECT

public:
    explicit CxFirstDlg(QWidget* owner);

    // Makes the page's window from its template, hidden, over its owner.
    bool Create();
};
