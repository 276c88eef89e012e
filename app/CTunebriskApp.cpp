#include "app/CTunebriskApp.h"

#include "app/CTunebriskDlg.h"
#include "app/QtTranslation.h"
#include "ui/CFocusOnShow.h"

CTunebriskApp::CTunebriskApp(int& argc, char** argv)
    : QApplication(argc, argv), m_qtTranslation(LoadQtTranslation()) {
    // The program speaks Chinese; so do Qt's own buttons and menus, when the
    // system has their translation.
    if (m_qtTranslation) {
        installTranslator(m_qtTranslation.get());
    }
}

CTunebriskApp::~CTunebriskApp() = default;

bool CTunebriskApp::InitInstance() {
    // The settings key is named, but nothing is ever stored under it: every
    // start begins from the built-in defaults.
    setOrganizationName(QStringLiteral("8642"));
    // Hiding the main window for the wizard must not end the program; only
    // the end of the main window's run does.
    setQuitOnLastWindowClosed(false);
    // Every window takes the keyboard when it is shown, whoever shows it.
    CFocusOnShow focus(nullptr);
    CTunebriskDlg dialog;
    dialog.DoModal();
    return false;
}
