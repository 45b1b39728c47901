/*
 * Holds a shown widget against what its picture is meant to show, grabs it, and saves the picture
 * when the environment names a folder. The expectations do not stop the function, so one call can
 * report several mismatches and still try to save.
 */
#include "support/gui/Screenshot.h"

#include <QDir>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

QString ScreenshotFolder() {
    return qEnvironmentVariable("DARIRUDIZI_SCREENSHOT_DIR");
}

// A blank picture is one colour from corner to corner: nothing was drawn into the window.
bool HasMoreThanOneColour(const QImage& image) {
    // Format_RGB32 gives each pixel four bytes, which lets the loop read a scan line as an array
    // of QRgb. A null image stays null and counts as blank.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return false;
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (line[x] != first)
                return true;
    }
    return false;
}

} // namespace

bool ScreenshotsAsked() {
    return !ScreenshotFolder().isEmpty();
}

void CheckScreenshot(QWidget& widget, const ShownWindow& shown, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(widget.isWindow());
    EXPECT_TRUE(widget.isVisible());
    EXPECT_TRUE(widget.windowHandle() && widget.windowHandle()->isExposed());
    EXPECT_EQ(widget.windowTitle().toStdString(), shown.title.toStdString());
    if (shown.size.isValid()) {
        EXPECT_EQ(widget.size(), shown.size);
    } else {
        // expandedTo takes the larger of each dimension, so 300x200 against a hint of 320x100
        // becomes 320x200 and fails on width alone.
        EXPECT_EQ(widget.size().expandedTo(widget.minimumSizeHint()), widget.size())
            << "smaller than its contents ask for";
    }

    const QImage picture = widget.grab().toImage();
    // The picture is in device pixels: 400x300 at a ratio of 2 gives 800x600.
    EXPECT_EQ(picture.size(), widget.size() * widget.devicePixelRatio());
    EXPECT_TRUE(HasMoreThanOneColour(picture)) << "the picture is blank";

    const QString folder = ScreenshotFolder();
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
    }
}

} // namespace testsupport
