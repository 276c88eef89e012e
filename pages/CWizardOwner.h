#pragma once

class CxFirstDlg;
class CxSecondDlg;
class CxThirdDlg;

// What the step pages ask of the window that owns them: its pages. A page
// reaches the other pages only through its owner.
class CWizardOwner {
public:
    virtual CxFirstDlg& GetSourcesPage() = 0;
    virtual CxSecondDlg& GetSettingsPage() = 0;
    virtual CxThirdDlg& GetRunPage() = 0;

protected:
    ~CWizardOwner() = default;
};
