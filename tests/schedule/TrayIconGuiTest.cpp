#include "app/CMainFrame.h"
#include "app/VIVerozave.h"
#include "crypto/StorePaths.h"
#include "schedule/QtTimers.h"
#include "schedule/QtTrayIcon.h"
#include "schedule/SchedulingControl.h"
#include "session/ShellCommands.h"
#include "support/Installation.h"
#include "support/gui/Screenshot.h"
#include "windows/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using schedule::TrayController;
using testsupport::Installation;
namespace tray = schedule::tray;
namespace timer = schedule::timer;

namespace {

// The tray tests run against the desktop they find: under a tray host (the Xvfb run starts one
// and sets DARIRUDIZI_EXPECT_TRAY=1) the tray path, elsewhere (offscreen, or plain Xvfb) the path
// without a tray.
bool TrayExpected() {
    return qEnvironmentVariable("DARIRUDIZI_EXPECT_TRAY") == QLatin1String("1");
}

// The tray host may still be starting when the test does.
bool WaitForTray() {
    for (int i = 0; i < 200 && !QSystemTrayIcon::isSystemTrayAvailable(); ++i)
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

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The program as started with a command line, which starts background checking at its first
// paint, with a schedule of 30 seconds.
struct TrayDesktop : ::testing::Test {
    Installation inst;
    std::unique_ptr<CMainFrame> frame;
    VIVerozave* idle = nullptr;

    TrayDesktop() {
        inst.setConfig(session::Setting::CheckingHours, "0");
        inst.setConfig(session::Setting::CheckingMinutes, "0");
        inst.setConfig(session::Setting::CheckingSeconds, "30");
        frame = std::make_unique<CMainFrame>(&inst.prompter, true);
        idle = frame->idleView();
    }

    QtTrayIcon& icon() { return idle->trayIcon(); }
    bool scheduleArmed() { return idle->timers().isRunning(timer::kBackgroundWalk); }

    // Shows the window, whose first paint starts background checking.
    void startInBackground() {
        frame->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle->tray().model().iconShown; }, 5000));
    }

    // Clicks the tray icon; the icon answers once the tray has delivered the click, and done
    // tells when it has.
    void click(Qt::MouseButton button, const std::function<bool()>& done) {
        QWidget* widget = TrayIconWidget(icon().mainIcon());
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, button, {}, widget->rect().center());
        EXPECT_TRUE(QTest::qWaitFor(done, 5000));
    }

    // Right-clicks the tray icon; while the menu is open, look() sees it, then answer is chosen
    // from it (0 dismisses it with Escape).
    void rightClick(const std::function<void(QMenu&)>& look, int answer) {
        // The menu opens at the pointer, which a user clicking the icon has over it (here at its
        // lower edge, so that the picture shows the icon above the menu).
        const QPoint over = icon().mainIcon().geometry().bottomLeft();
        QCursor::setPos(over);
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), over, 2000);
        bool seen = false;
        // Looks for the menu until it is open (the click is answered after the tray delivered
        // it), then answers it, so that its event loop always ends.
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QMenu* menu = icon().openMenu();
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            seen = true;
            // The schedule waits while the menu is open.
            EXPECT_FALSE(scheduleArmed());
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
        poll.start();
        click(Qt::RightButton, [&] { return seen && !QApplication::activePopupWidget(); });
    }
};

TEST_F(TrayDesktop, WithATrayTheIconShowsTheWindowHidesAndTheMenuAndAlertWork) {
    if (!TrayExpected())
        GTEST_SKIP() << "no tray host runs here (the Xvfb run starts one)";
    ASSERT_TRUE(WaitForTray());
    startInBackground();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(idle->m_windowOpened, 0);
    EXPECT_TRUE(scheduleArmed());
    ASSERT_TRUE(icon().mainIcon().isVisible());
    // Embedded in the tray host, which stands at the top right of the screen.
    QTRY_VERIFY_WITH_TIMEOUT(icon().mainIcon().geometry().x() > 0, 5000);
    EXPECT_EQ(icon().mainIcon().toolTip().toStdString(), tray::kCountingDownTip);

    // A pass with its bar, which finds a change: the bar shows beside the icon, then the alert.
    schedule::PassTray& pass = idle->passTray();
    pass.passStarted(session::Kind::FileContents, 40);
    for (int i = 0; i < 20; ++i)
        pass.stepTrayProgress();
    EXPECT_TRUE(icon().progressIcon().isVisible());
    EXPECT_EQ(Pixels(icon().progressIcon().icon()),
              Pixels(QIcon(QtTrayIcon::PaintProgress({0, 0, 0, 0, 8, 16, 16}))));
    pass.signalScheduledChange();
    pass.passEnded(true);
    EXPECT_FALSE(icon().progressIcon().isVisible());
    const QImage alert = Pixels(IconResource(tray::kAlertImage));
    const QImage normal = Pixels(IconResource(tray::kNormalImage));
    QTRY_VERIFY_WITH_TIMEOUT(Pixels(icon().mainIcon().icon()) == alert, 2000);
    EXPECT_EQ(icon().mainIcon().toolTip().toStdString(),
              session::KindRow(session::Kind::FileContents).trayChangeTip);
    QTRY_VERIFY_WITH_TIMEOUT(Pixels(icon().mainIcon().icon()) == normal, 2000);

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
                                       .united(icon().mainIcon().geometry())
                                       .adjusted(-40, -8, 8, 24)
                                       .intersected(QApplication::primaryScreen()->geometry());
                const QPixmap shot = QApplication::primaryScreen()->grabWindow(
                    0, area.x(), area.y(), area.width(), area.height());
                EXPECT_TRUE(shot.save(QDir(qEnvironmentVariable("DARIRUDIZI_SCREENSHOT_DIR"))
                                          .filePath("tray-menu.png")));
            }
        },
        tray::cmd::kStop);
    EXPECT_TRUE(idle->tray().model().paused);
    EXPECT_FALSE(scheduleArmed());
    EXPECT_EQ(Pixels(icon().mainIcon().icon()), Pixels(IconResource(tray::kPausedImage)));
    EXPECT_EQ(icon().mainIcon().toolTip().toStdString(), tray::kPausedTip);
    QTest::qWait(600);
    EXPECT_EQ(Pixels(icon().mainIcon().icon()), Pixels(IconResource(tray::kPausedImage)))
        << "the alert stopped with the pause";

    // Paused, the menu offers Start; dismissing it leaves checking paused.
    rightClick(
        [](QMenu& menu) {
            EXPECT_EQ(menu.actions().at(2)->text().toStdString(), "Start Scheduled Checking");
        },
        0);
    EXPECT_TRUE(idle->tray().model().paused);
    EXPECT_FALSE(scheduleArmed());

    rightClick([](QMenu&) {}, tray::cmd::kStart);
    EXPECT_TRUE(scheduleArmed());
    EXPECT_EQ(icon().mainIcon().toolTip().toStdString(), tray::kCountingDownTip);

    // Running, a dismissed menu leaves the schedule armed again.
    rightClick([](QMenu&) {}, 0);
    EXPECT_TRUE(scheduleArmed());

    // A left click opens the window and takes the icon away.
    click(Qt::LeftButton, [&] { return frame->isVisible(); });
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_FALSE(icon().mainIcon().isVisible());
    EXPECT_EQ(idle->m_windowOpened, 1);
    EXPECT_FALSE(scheduleArmed());
}

TEST_F(TrayDesktop, WithoutATrayTheWindowStaysAndShowsTheTip) {
    if (TrayExpected())
        GTEST_SKIP() << "a tray host runs here";
    startInBackground();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(idle->m_windowOpened, 1);
    EXPECT_TRUE(scheduleArmed());
    EXPECT_FALSE(icon().mainIcon().isVisible());
    EXPECT_EQ(frame->statusText(), tray::kCountingDownTip);
    testsupport::CheckScreenshot(*frame, {QStringLiteral("Darirudizi"), frame->size()},
                                 QStringLiteral("background-no-tray.png"));

    idle->passTray().passStarted(session::Kind::FileContents, 10);
    EXPECT_FALSE(icon().progressIcon().isVisible());
    EXPECT_EQ(frame->statusText(), tray::kInProgressTip);
    idle->passTray().signalScheduledChange();
    idle->passTray().passEnded(true);
    QTRY_COMPARE_WITH_TIMEOUT(
        frame->statusText(),
        std::string(session::KindRow(session::Kind::FileContents).trayChangeTip), 2000);

    // The window's Stop stands for opening it from the tray: the alert ends and the last pass's
    // working copy is wiped.
    const std::string last = inst.databasePath("last");
    idle->scheduling().state().m_strScheduledPath = last;
    std::ofstream(crypto::DatabaseWorkingCopyName(last)) << "plain";
    frame->RunCommand(shell::cmd::kStopScheduledChecking);
    EXPECT_FALSE(Exists(crypto::DatabaseWorkingCopyName(last)));
    EXPECT_FALSE(scheduleArmed());
    EXPECT_FALSE(idle->timers().isRunning(tray::kAlertOnTimer) ||
                 idle->timers().isRunning(tray::kAlertOffTimer));
    EXPECT_EQ(frame->statusText(), "Ready");

    // Another view taking the idle view's place ends the stand-in too.
    frame->RunCommand(shell::cmd::kStartBackgroundChecking);
    EXPECT_EQ(frame->statusText(), tray::kCountingDownTip);
    idle->StopTimers();
    EXPECT_EQ(frame->statusText(), "Ready");
    EXPECT_FALSE(idle->tray().windowStandsIn());
}

} // namespace
