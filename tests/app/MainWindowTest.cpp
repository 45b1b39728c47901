/*
 * Opens the main window over private settings, waits until it is on screen, then checks its start
 * title and that it agrees to close.
 */
#include "app/CMainFrame.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindow, ShowsAndCloses) {
    testsupport::ScopedSettings settings;
    testsupport::ScriptedPrompter prompter;
    CMainFrame frame(&prompter);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Darirudizi"));
    EXPECT_TRUE(frame.close());
}
