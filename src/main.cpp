#include "app/CCheckerApp.h"
#include "platform/Process.h"

#include <QApplication>
#include <QTimer>
#include <csignal>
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
    QApplication application(argc, argv);
    platform::ForceNumericCLocale();
    QApplication::setApplicationName(QStringLiteral("Darirudizi"));

    // For smoke tests: end after the given number of milliseconds, as the end of the session
    // does, whether the password screen or the main window is up by then.
    if (const char* quitAfter = std::getenv("DARIRUDIZI_QUIT_AFTER_MS"))
        QTimer::singleShot(std::atoi(quitAfter), &application, [] { std::raise(SIGTERM); });

    CCheckerApp checker;
    switch (checker.InitInstance(QApplication::arguments().mid(1))) {
    case CCheckerApp::Start::Run:
        return application.exec();
    case CCheckerApp::Start::EndAtOnce:
        return 1;
    case CCheckerApp::Start::EndWithoutWindow:
        break;
    }
    return 0;
}
