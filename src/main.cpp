/*
 * Starts the graphical program: looks for a display, builds the Qt application, then lets the
 * checker decide whether the event loop runs. The display test comes first because QApplication
 * would end the process itself without one. A start that ends at once gives status 1, one that
 * needs no window 0.
 */
#include "app/CCheckerApp.h"
#include "platform/Process.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    platform::SetUpProcess();
    const bool haveDisplay =
        std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (!haveDisplay) {
        std::fprintf(stderr,
                     "Darirudizi needs a graphical display and none was found (DISPLAY is not "
                     "set).\nRun it from a desktop session, or under a virtual X server:\n"
                     "  xvfb-run -a darirudizi\n");
        return 2;
    }
    // Taken before Qt removes the arguments it consumes itself.
    const QStringList arguments = CCheckerApp::CommandLine(argc, argv);
    QApplication application(argc, argv);
    // Follows the QApplication constructor, which on Unix takes the locale from the environment
    // and could so bring in a decimal comma.
    platform::ForceNumericCLocale();
    QApplication::setApplicationName(QStringLiteral("Darirudizi"));

    CCheckerApp checker;
    switch (checker.InitInstance(arguments)) {
    case CCheckerApp::Start::Run:
        return application.exec();
    case CCheckerApp::Start::EndAtOnce:
        return 1;
    case CCheckerApp::Start::EndWithoutWindow:
        break;
    }
    return 0;
}
