#include "platform/Process.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    platform::SetUpProcess();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::ForceNumericCLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
