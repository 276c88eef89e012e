#pragma once

#include "ui/CPlasmaPicture.h"

#include <QDialog>

// The About box: the program's name and version over a small plasma picture,
// and two buttons that hand the project's web page and mail address to the desktop.
// Each box starts its animation afresh.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent);
    ~CAboutDlg() override;

    // The frame that is shown.
    const CDIBSectionLite& GetShownPicture() const { return m_picture->GetShown(); }
    bool IsAnimating() const { return m_picture->IsAnimating(); }
    // One animation step: blends the next plasma frame and asks for it to be drawn.
    void OnTimer() { m_picture->Tick(); }

private:
    void OnInitDialog();
    void OnAuthorPage();
    void OnAuthorMail();

    CPlasmaPicture* m_picture;
};
