#pragma once

#include <QApplication>
#include <QTranslator>
#include <memory>

// The application object. The whole program lives inside one modal run of
// the main window.
class CTunebriskApp : public QApplication {
    Q_OBJECT

public:
    CTunebriskApp(int& argc, char** argv);
    ~CTunebriskApp() override;

    // Runs the main window; returns false, since nothing is left to run once it has closed.
    bool InitInstance();

private:
    std::unique_ptr<QTranslator> m_qtTranslation;
};
