#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace testsupport {

// Pictures for the documentation are taken only when DARIRUDIZI_SCREENSHOT_DIR names a folder for
// them (run under a real X server for true fonts):
//   DARIRUDIZI_SCREENSHOT_DIR=docs/screenshots QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/<area>/<area>_gui_tests
bool ScreenshotsAsked();

// What a picture is taken to show: a window on the screen with this title, at this size when one
// is given (otherwise at least the size its contents ask for), and painted rather than blank.
struct ShownWindow {
    QString title;
    QSize size = {};
};

// Checks that the widget shows what its picture is meant to show, then saves the picture under the
// name in the screenshot folder when one is given. The checks run whether pictures are asked for or
// not, so no picture records a window that is hidden, untitled, cut short or left unpainted; a
// picture that cannot be saved fails the test too.
void CheckScreenshot(QWidget& widget, const ShownWindow& shown, const QString& name);

} // namespace testsupport
