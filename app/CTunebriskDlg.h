#pragma once

#include "pages/CWizardOwner.h"
#include "pages/CxFirstDlg.h"
#include "pages/CxSecondDlg.h"
#include "pages/CxThirdDlg.h"
#include "ui/CPlasmaPicture.h"

#include <QDialog>
#include <QIcon>

class QMenu;

// The main (introduction) window: an animated plasma picture, a short
// description, and the three step pages of the wizard, which it owns.
class CTunebriskDlg : public QDialog, public CWizardOwner {
    Q_OBJECT

public:
    explicit CTunebriskDlg(QWidget* parent = nullptr);
    ~CTunebriskDlg() override;

    // Shows the window and returns when its run ends: on "退出", Escape, the
    // close box, or a step page being closed. Hiding the window for the
    // wizard does not end the run.
    int DoModal();

    CxFirstDlg& GetSourcesPage() { return m_sourcesPage; }
    CxSecondDlg& GetSettingsPage() { return m_settingsPage; }
    CxThirdDlg& GetRunPage() { return m_runPage; }

    // What the pages ask of their owner.
    QWidget& GetSourcesWindow() override { return m_sourcesPage; }
    QWidget& GetSettingsWindow() override { return m_settingsPage; }
    QWidget& GetRunWindow() override { return m_runPage; }
    const CSourceList& GetSources() override { return m_sourcesPage; }
    const CRunSettings& GetRunSettings() override { return m_settingsPage; }
    void PrepareRunPage() override { m_runPage.SetStartCaption(CxThirdDlg::kStartCaption); }

    // The frame that is shown.
    const CDIBSectionLite& GetShownPicture() const { return m_picture->GetShown(); }
    bool IsAnimating() const { return m_picture->IsAnimating(); }
    // The menu that offers the About box (the window's context menu).
    QMenu* GetSystemMenu() const { return m_systemMenu; }

    // One animation step: blends the next plasma frame and asks for it to be drawn.
    void OnTimer();
    // "开始": stops the animation and hands over to the sources page.
    void OnStart();
    void OnAbout();

    // Ends the window's run. A sort under way is asked to stop first, so
    // that the program can end promptly once the worker has returned.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnInitDialog();
    void AddAboutItem();
    void CentreOnScreen();

    CPlasmaPicture* m_picture;
    CxFirstDlg m_sourcesPage;
    CxSecondDlg m_settingsPage;
    CxThirdDlg m_runPage;
    QIcon m_icon;
    QMenu* m_systemMenu = nullptr;
};
