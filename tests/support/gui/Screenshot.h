#pragma once

#include <QString>

class QWidget;

namespace testsupport {

// Pictures for the documentation are taken only when DARIRUDIZI_SCREENSHOT_DIR names a folder for
// them (run under a real X server for true fonts):
//   DARIRUDIZI_SCREENSHOT_DIR=docs/screenshots QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/<area>/<area>_gui_tests
bool ScreenshotsAsked();

// Saves a picture of the widget as it is now under the name in that folder; a picture that
// cannot be saved fails the test. Without the folder it does nothing.
void SaveScreenshot(QWidget& widget, const QString& name);

} // namespace testsupport
