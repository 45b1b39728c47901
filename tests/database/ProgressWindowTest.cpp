#include "database/CAddprogress.h"
#include "database/CCheckprogress.h"
#include "database/CRemoveprogress.h"
#include "database/CSearchsummary.h"
#include "database/CSelfcheckprogress.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ui::progress_ids::kFile;

TEST(ProgressWindowTest, PercentageFollowsTheCountAndWrapsPastTheEnd) {
    CCheckprogress window;
    window.showProgress();
    EXPECT_EQ(window.percentText(), "0%");
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0%"}, {32500, "50%"}, {64999, "99%"}, {65000, "100%"}, {66300, "2%"}};
    for (const auto& [position, text] : cases) {
        window.setPosition(position);
        EXPECT_EQ(window.percentText(), text) << position;
    }
    window.setPosition(0);
    for (int i = 0; i < 100; ++i)
        window.offsetPosition(650);
    EXPECT_EQ(window.percentText(), "100%");
    EXPECT_EQ(window.barValue(), 65000);
    window.finish();
}

TEST(ProgressWindowTest, CancelIsReportedOnceAndTheWindowStaysOpen) {
    QMainWindow owner;
    owner.show();
    CAddprogress window(&owner);
    window.showProgress();
    EXPECT_EQ(QApplication::activeModalWidget(), &window); // the owner takes no input meanwhile
    window.setText(kFile, "/data/report.txt");
    window.setFileIcon("/data/report.txt");
    EXPECT_EQ(window.shownText(kFile), "/data/report.txt");

    EXPECT_FALSE(window.checkCancel());
    window.cancelButton()->click();
    window.cancelButton()->click();
    EXPECT_TRUE(window.checkCancel());
    EXPECT_FALSE(window.checkCancel());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.checkCancel());
    QTest::keyClick(&window, Qt::Key_Return); // Enter never closes the window
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.checkCancel());

    window.finish();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ProgressWindowTest, SearchSummaryWaitsForProceedOrCancelInAnEventLoop) {
    CSearchsummary window;
    window.showProgress();
    ASSERT_NE(window.proceedButton(), nullptr);
    EXPECT_FALSE(window.proceedButton()->isEnabled());
    window.enableProceed(true);
    QTimer::singleShot(20, window.proceedButton(), &QPushButton::click);
    EXPECT_TRUE(window.waitForAnswer());
    QTimer::singleShot(20, window.cancelButton(), &QPushButton::click);
    EXPECT_FALSE(window.waitForAnswer());
    EXPECT_FALSE(window.checkCancel()); // the answer used the press up
    window.finish();
}

TEST(ProgressWindowTest, SelfCheckOkIsEnabledOnlyForTheVerdict) {
    CSelfcheckprogress window;
    window.setWindowTitle("Database: stock");
    window.showProgress();
    EXPECT_EQ(window.shownText(ui::progress_ids::kStatus), "Self check...");
    EXPECT_FALSE(window.cancelButton()->isEnabled());
    EXPECT_EQ(window.cancelButton()->text(), "OK");
    // Esc during the digest does not stop it, but the verdict then closes at once.
    QTest::keyClick(&window, Qt::Key_Escape);
    window.setPosition(65000);
    window.enableOk(true);
    EXPECT_FALSE(window.waitForAnswer());
    window.finish();
}

TEST(ProgressWindowTest, RemoveWindowDrivesBothBars) {
    CRemoveprogress window;
    EXPECT_EQ(window.windowTitle(), "Removing Files");
    window.showProgress();
    window.setPosition(65000);
    window.setSecondaryPosition(0);
    EXPECT_EQ(window.secondaryPercentText(), "0%");
    window.offsetSecondaryPosition(32500);
    EXPECT_EQ(window.secondaryPercentText(), "50%");
    EXPECT_EQ(window.percentText(), "100%");
    EXPECT_TRUE(window.secondaryBarEnabled());
    // A run with no backup copies to drop greys out the second bar, its percentage and label.
    window.disableSecondaryBar();
    EXPECT_FALSE(window.secondaryBarEnabled());
    EXPECT_TRUE(window.cancelButton()->isEnabled());
    window.finish();
}

} // namespace
