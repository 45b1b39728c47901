/*
 * Drives the real progress windows through Qt and checks what a user would see: percentages, bars,
 * buttons and label widths. A window is shown first, then moved by position or offset, where 65000
 * is the full bar, and finished at the end. Cancel presses are remembered until checkCancel or
 * waitForAnswer takes them, so the order of presses and queries matters in these tests. Bars,
 * marks and texts are reached by number, which the last test shows on a window built for it.
 */
#include "database/CAddprogress.h"
#include "database/CCheckprogress.h"
#include "database/CRemoveprogress.h"
#include "database/CSearchsummary.h"
#include "database/CSelfcheckprogress.h"

#include <QApplication>
#include <QLabel>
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
    EXPECT_EQ(window.percentText(), " 0 %") << "the first text, until the bar first moves";
    // The percentage is cut, not rounded, and starts again after 100: 64999 * 100 / 65000 gives
    // 99, and 66300 gives 102, shown as 2.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0%"}, {32500, "50%"}, {64999, "99%"}, {65000, "100%"}, {66300, "2%"}};
    for (const auto& [position, text] : cases) {
        window.setPosition(position);
        EXPECT_EQ(window.percentText(), text) << position;
    }
    // The loop above left the position past the end, so it starts again from 0; 100 steps of 650
    // then make exactly 65000.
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
    // Two presses before a query count as one: the first checkCancel reports and clears them, and
    // the second finds nothing.
    window.cancelButton()->click();
    window.cancelButton()->click();
    EXPECT_TRUE(window.checkCancel());
    EXPECT_FALSE(window.checkCancel());
    // Escape counts as a press of Cancel and, like the button, leaves the window open; only
    // finish() hides it.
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
    // Qt ignores click() on a disabled button, so without this the timed click would do nothing
    // and the wait would not end.
    window.enableProceed(true);
    // The click is timed because waitForAnswer blocks: it arrives only if the wait runs an event
    // loop.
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
    // The OK button is the cancel button under another label, disabled until enableOk.
    EXPECT_FALSE(window.cancelButton()->isEnabled());
    EXPECT_EQ(window.cancelButton()->text(), "OK");
    // Esc during the digest does not stop it, but the verdict then closes at once.
    QTest::keyClick(&window, Qt::Key_Escape);
    window.setPosition(65000);
    window.enableOk(true);
    // No click is scheduled here. The wait returns only because the earlier Escape was remembered;
    // if that press were lost, nothing in this test would end the wait.
    EXPECT_FALSE(window.waitForAnswer());
    window.finish();
}

TEST(ProgressWindowTest, RemoveWindowDrivesBothBars) {
    CRemoveprogress window;
    EXPECT_EQ(window.windowTitle(), "Removing Files");
    window.showProgress();
    EXPECT_EQ(window.secondaryPercentText(), " 0 %");
    window.setPosition(65000);
    // Setting even 0 replaces the first text " 0 %" with "0%", and the first bar keeps its own
    // 100%.
    window.setSecondaryPosition(0);
    EXPECT_EQ(window.secondaryPercentText(), "0%");
    window.offsetSecondaryPosition(32500);
    EXPECT_EQ(window.secondaryPercentText(), "50%");
    EXPECT_EQ(window.percentText(), "100%");
    EXPECT_TRUE(window.secondaryBarEnabled());
    // A run with no backup copies to drop greys out the second bar, its percentage and label.
    window.disableSecondaryBar();
    EXPECT_FALSE(window.secondaryBarEnabled());
    // Greying out the second bar must not take Cancel with it.
    EXPECT_TRUE(window.cancelButton()->isEnabled());
    window.finish();
}

// Counts and sizes are never cut, however long: the window grows to show them whole.
TEST(ProgressWindowTest, FiguresAreShownWhole) {
    // The largest int64_t, 19 digits, is the longest count that can come up in that type.
    const std::string files = "9223372036854775807";
    const std::string size = "32756483964528 Bytes [30506.79 GB]";
    const std::string left = "9007199254740993 Bytes. [8388608.00 GB]";
    CSearchsummary search;
    CAddprogress add;
    CCheckprogress check;
    CRemoveprogress remove;
    const struct {
        ProgressWindow* window;
        std::vector<std::pair<int, std::string>> figures;
    } cases[] = {
        {&search, {{ui::progress_ids::kFileCount, files}, {ui::progress_ids::kTotalSize, size}}},
        {&add, {{ui::progress_ids::kFilesLeft, files}, {ui::progress_ids::kDataLeft, left}}},
        {&check, {{ui::progress_ids::kFilesLeft, files}, {ui::progress_ids::kDataLeft, left}}},
        {&remove, {{ui::progress_ids::kFilesLeft, files}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window->windowTitle().toStdString());
        c.window->showProgress();
        for (const auto& [id, figure] : c.figures)
            c.window->setText(id, figure);
        // Lets Qt lay the window out again for the new texts before the widths are measured.
        QApplication::processEvents();
        for (const auto& [id, figure] : c.figures) {
            const QString whole = QString::fromStdString(figure);
            EXPECT_EQ(c.window->shownText(id), whole);
            // Finds the label by its text, since shownText gives only the string and can't tell
            // whether the label cuts it off.
            const QLabel* shown = nullptr;
            for (const QLabel* label : c.window->findChildren<QLabel*>())
                if (label->text() == whole)
                    shown = label;
            ASSERT_NE(shown, nullptr) << figure;
            // Compares the room inside the label's margins with the width of the text in the
            // label's own font.
            EXPECT_GE(shown->contentsRect().width(), shown->fontMetrics().horizontalAdvance(whole))
                << figure;
        }
        c.window->finish();
    }
}

// A window with a bar and a completion mark for each section, as the complete-system windows have.
class SectionedWindow : public ProgressWindow {
public:
    // The bars' numbers lie two apart because each percentage takes the number after its bar: 1004
    // for 1003 and 1006 for 1005. The layout is finished last, once all parts are added.
    SectionedWindow() : ProgressWindow(nullptr, false) {
        addMark(1201);
        addBar(QColor(255, 255, 0), 1003);
        addBar(QColor(255, 255, 0), 1005);
        addButtons("Cancel", false);
        finishLayout();
    }
};

TEST(ProgressWindowTest, SectionBarsAndMarksAreAddressedById) {
    SectionedWindow window;
    window.showProgress();
    window.setBarPosition(1005, 32500);
    EXPECT_EQ(window.barValue(1005), 32500);
    EXPECT_EQ(window.shownText(1006), "50%"); // each bar's percentage is at the next id
    EXPECT_EQ(window.barValue(1003), 0);
    EXPECT_EQ(window.shownText(1004), " 0 %") << "a bar never moved keeps its first text";
    // 32500 + 65000 = 97500, which is 150 percent: the bar stops at 65000 and the text wraps to
    // 50%.
    window.offsetBarPosition(1005, 65000); // past the end: the bar full, the percentage wrapped
    EXPECT_EQ(window.barValue(1005), 65000);
    EXPECT_EQ(window.shownText(1006), "50%");
    window.setBarPosition(1009, 100); // a bar the window lacks is passed over
    EXPECT_EQ(window.barValue(1009), 0);

    // A mark has no picture until its section gets a status.
    EXPECT_TRUE(window.markPicture(1201).isNull());
    window.setStatusIconAt(1201, ui::Progress::StatusIcon::Complete);
    EXPECT_FALSE(window.markPicture(1201).isNull());
    window.finish();
}

} // namespace
