#include "app/CMainFrame.h"
#include "app/Pictures.h"
#include "schedule/QtTrayIcon.h"
#include "support/ManualTimers.h"
#include "support/MemorySettings.h"
#include "support/RecordingBackgroundControl.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/gui/Screenshot.h"
#include "ui/OperationGuard.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using schedule::TrayController;
namespace tray = schedule::tray;

namespace {

// The tray tests run against the desktop they find: under a tray host (the Xvfb run starts one
// and sets DARIRUDIZI_EXPECT_TRAY=1) the tray path, elsewhere (offscreen, or plain Xvfb) the path
// without a tray.
bool TrayExpected() {
    return qEnvironmentVariable("DARIRUDIZI_EXPECT_TRAY") == QLatin1String("1");
}

// The tray host may still be starting when the test does.
bool WaitForTray() {
    for (int i = 0; i < 100 && !QSystemTrayIcon::isSystemTrayAvailable(); ++i)
        QTest::qWait(50);
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QImage Pixels(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The widget through which the desktop's tray delivers the main icon's clicks.
QWidget* TrayIconWidget(const QSystemTrayIcon& icon) {
    // Embedded in the tray host, the widget's own geometry is the host's; compare on the screen.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QSystemTrayIconSys") && widget->isVisible() &&
            QRect(widget->mapToGlobal(QPoint()), widget->size()).intersects(icon.geometry()))
            return widget;
    return nullptr;
}

struct TrayDesktop : ::testing::Test {
    testsupport::ScopedSettings scoped;
    testsupport::ScriptedPrompter prompter;
    CMainFrame frame{&prompter};
    testsupport::ManualTimers timers;
    testsupport::MemorySettings settings;
    int animatedIcon = 1;
    int trayProgressBar = 1;
    int windowOpened = 0;
    std::string lastDatabase;
    ui::OperationGuard operation;
    int clicksAnswered = 0;
    QtTrayIcon icon{frame, [this](const std::string& tip) {
                        frame.SetStatusText(tip.empty() ? "Ready" : tip);
                    }};
    TrayController controller{
        icon,
        timers,
        settings,
        {animatedIcon, trayProgressBar, windowOpened, lastDatabase, operation}};
    testsupport::RecordingBackgroundControl control{timers, controller};

    TrayDesktop() {
        controller.setControl(control);
        icon.setClickHandler([this](TrayController::Click click) {
            controller.clicked(click);
            ++clicksAnswered;
        });
        timers.onFire = [this](int id) { controller.onTimer(id); };
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    // Right-clicks the tray icon; while the menu is open, look() sees it and answer() picks the
    // command to choose (0 dismisses it with Escape).
    void rightClick(const std::function<void(QMenu&)>& look, int answer) {
        // The menu opens at the pointer, which a user clicking the icon has over it (here at its
        // lower edge, so that the picture shows the icon above the menu).
        const QPoint over = icon.mainIcon().geometry().bottomLeft();
        QCursor::setPos(over);
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), over, 2000);
        bool seen = false;
        QTimer::singleShot(300, [&] {
            QMenu* menu = icon.openMenu();
            if (!menu)
                return;
            seen = true;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
            look(*menu);
            if (answer == 0) {
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            for (QAction* action : menu->actions())
                if (action->data().toInt() == answer) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
        });
        click(Qt::RightButton);
        EXPECT_TRUE(seen) << "no menu opened";
    }

    // Clicks the tray icon and waits until the click has been answered.
    void click(Qt::MouseButton button) {
        QWidget* widget = TrayIconWidget(icon.mainIcon());
        ASSERT_NE(widget, nullptr);
        const int before = clicksAnswered;
        QTest::mouseClick(widget, button, {}, widget->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(clicksAnswered, before + 1, 5000);
    }
};

TEST_F(TrayDesktop, WithATrayTheIconShowsTheWindowHidesAndTheMenuAndAlertWork) {
    if (!TrayExpected())
        GTEST_SKIP() << "no tray host runs here (the Xvfb run starts one)";
    ASSERT_TRUE(WaitForTray());
    control.startBackgroundChecking();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(windowOpened, 0);
    ASSERT_TRUE(icon.mainIcon().isVisible());
    // Embedded in the tray host, which stands at the top right of the screen.
    QTRY_VERIFY_WITH_TIMEOUT(icon.mainIcon().geometry().x() > 0, 5000);
    EXPECT_EQ(icon.mainIcon().toolTip().toStdString(), tray::kCountingDownTip);

    // A pass with its bar, which finds a change: the bar shows beside the icon, then the alert.
    controller.passStarted(session::Kind::FileContents, 40);
    for (int i = 0; i < 20; ++i)
        controller.stepTrayProgress();
    EXPECT_TRUE(icon.progressIcon().isVisible());
    EXPECT_EQ(Pixels(icon.progressIcon().icon()),
              Pixels(QIcon(QtTrayIcon::PaintProgress({0, 0, 0, 0, 8, 16, 16}))));
    controller.signalScheduledChange();
    controller.passEnded(true);
    EXPECT_FALSE(icon.progressIcon().isVisible());
    timers.advance(100);
    EXPECT_EQ(Pixels(icon.mainIcon().icon()), Pixels(IconResource(tray::kAlertImage)));
    EXPECT_EQ(icon.mainIcon().toolTip().toStdString(), tray::kChangeTips[0]);
    timers.advance(500);
    EXPECT_EQ(Pixels(icon.mainIcon().icon()), Pixels(IconResource(tray::kNormalImage)));

    // The running menu, pictured with the tray; Stop pauses checking.
    rightClick(
        [&](QMenu& menu) {
            QStringList texts;
            for (const QAction* action : menu.actions())
                texts << action->text();
            EXPECT_EQ(texts.join('|').toStdString(),
                      "Open Darirudizi||Stop Scheduled Checking||View Session Log ||Reset File "
                      "Change Warning||Animated Icon|Progress Bar");
            if (testsupport::ScreenshotsAsked()) {
                const QRect area = menu.geometry()
                                       .united(icon.mainIcon().geometry())
                                       .adjusted(-40, -8, 8, 24)
                                       .intersected(QApplication::primaryScreen()->geometry());
                const QPixmap shot = QApplication::primaryScreen()->grabWindow(
                    0, area.x(), area.y(), area.width(), area.height());
                EXPECT_TRUE(shot.save(QDir(qEnvironmentVariable("DARIRUDIZI_SCREENSHOT_DIR"))
                                          .filePath("tray-menu.png")));
            }
        },
        tray::cmd::kStop);
    EXPECT_TRUE(controller.model().paused);
    EXPECT_EQ(Pixels(icon.mainIcon().icon()), Pixels(IconResource(tray::kPausedImage)));
    EXPECT_EQ(icon.mainIcon().toolTip().toStdString(), tray::kPausedTip);
    EXPECT_FALSE(timers.isRunning(tray::kAlertOnTimer) || timers.isRunning(tray::kAlertOffTimer));

    // Paused, the menu offers Start; dismissing it leaves checking paused.
    rightClick(
        [](QMenu& menu) {
            EXPECT_EQ(menu.actions().at(2)->text().toStdString(), "Start Scheduled Checking");
        },
        0);
    EXPECT_TRUE(controller.model().paused);
    EXPECT_FALSE(timers.isRunning(testsupport::RecordingBackgroundControl::kBackgroundWalk));

    rightClick([](QMenu&) {}, tray::cmd::kStart);
    EXPECT_TRUE(timers.isRunning(testsupport::RecordingBackgroundControl::kBackgroundWalk));
    EXPECT_EQ(icon.mainIcon().toolTip().toStdString(), tray::kCountingDownTip);

    // A left click opens the window and takes the icon away.
    click(Qt::LeftButton);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.isMaximized());
    EXPECT_FALSE(icon.mainIcon().isVisible());
    EXPECT_EQ(windowOpened, 1);
}

TEST_F(TrayDesktop, WithoutATrayTheWindowStaysAndShowsTheTip) {
    if (TrayExpected())
        GTEST_SKIP() << "a tray host runs here";
    control.startBackgroundChecking();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(windowOpened, 1);
    EXPECT_FALSE(icon.mainIcon().isVisible());
    EXPECT_EQ(frame.statusText(), tray::kCountingDownTip);
    testsupport::CheckScreenshot(frame, {QStringLiteral("Darirudizi"), frame.size()},
                                 QStringLiteral("background-no-tray.png"));

    controller.passStarted(session::Kind::FileContents, 10);
    EXPECT_FALSE(icon.progressIcon().isVisible());
    EXPECT_EQ(frame.statusText(), tray::kInProgressTip);
    controller.passEnded(true);

    controller.stopCommandGiven();
    EXPECT_EQ(frame.statusText(), "Ready");
}

} // namespace
