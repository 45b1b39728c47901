#include "app/CMainFrame.h"
#include "platform/Process.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    platform::SetUpProcess();
    const bool haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") ||
                             std::getenv("QT_QPA_PLATFORM");
    if (!haveDisplay) {
        std::fprintf(stderr,
                     "Darirudizi needs a graphical display and none was found (DISPLAY is not "
                     "set).\nRun it from a desktop session, or under a virtual X server:\n"
                     "  xvfb-run -a darirudizi\n");
        return 2;
    }
    QApplication app(argc, argv);
    platform::ForceNumericCLocale();
    QApplication::setApplicationName(QStringLiteral("Darirudizi"));

    CMainFrame frame;
    frame.show();

    // For smoke tests: quit after the given number of milliseconds.
    if (const char* quitAfter = std::getenv("DARIRUDIZI_QUIT_AFTER_MS"))
        QTimer::singleShot(std::atoi(quitAfter), &app, &QApplication::quit);
    return app.exec();
}
