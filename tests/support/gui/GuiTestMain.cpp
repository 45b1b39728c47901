#include "platform/Process.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    platform::SetUpProcess();
    // Qt's own settings (a file dialog's last folder) go to a folder of the run's, removed once
    // the application is gone. Qt keeps the folder it first finds for the whole process: without
    // this, that would be the first test's own, written again after the test removed it.
    const testsupport::TempDir qtSettings;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(qtSettings.path()));
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::ForceNumericCLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
