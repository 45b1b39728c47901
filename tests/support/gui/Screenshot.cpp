#include "support/gui/Screenshot.h"

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

QString ScreenshotFolder() {
    return qEnvironmentVariable("DARIRUDIZI_SCREENSHOT_DIR");
}

} // namespace

bool ScreenshotsAsked() {
    return !ScreenshotFolder().isEmpty();
}

void SaveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = ScreenshotFolder();
    if (folder.isEmpty())
        return;
    EXPECT_TRUE(widget.grab().save(QDir(folder).filePath(name))) << name.toStdString();
}

} // namespace testsupport
