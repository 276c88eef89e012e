/*
 * Runs the whole program inside InitInstance, whose false gives exit code 0.
 */
#include "app/CTunebriskApp.h"

int main(int argc, char** argv) {
    CTunebriskApp app(argc, argv);
    return app.InitInstance() ? CTunebriskApp::exec() : 0;
}
