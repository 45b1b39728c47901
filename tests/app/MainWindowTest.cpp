#include "app/CMainFrame.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindow, ShowsAndCloses) {
    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Darirudizi"));
    EXPECT_TRUE(frame.close());
}
