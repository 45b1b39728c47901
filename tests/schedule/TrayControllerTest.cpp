/*
 * Drives the tray controller with scripted menu answers, clicks, pass notifications and
 * hand-advanced timers, and checks the icon, menu, timers, window and progress bar that result. A
 * start goes through the recording control, which works on the same timers and tray; timer firings
 * come back through the tray's onTimer. What the controller shows reaches the fake desktop, while
 * its model is read directly. Signals and progress steps belong between passStarted and passEnded,
 * and table tests build a new rig per row so that flags and timers do not carry over.
 */
#include "schedule/TrayController.h"

#include "crypto/StorePaths.h"
#include "schedule/TrayHost.h"
#include "support/ManualTimers.h"
#include "support/MemorySettings.h"
#include "support/RecordingBackgroundControl.h"
#include "support/TempDir.h"
#include "ui/OperationGuard.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using schedule::TrayController;
using schedule::TrayModel;
namespace tray = schedule::tray;

namespace {

// Ids of the two timers that a start of checking leaves running. Pausing or opening the window
// leaves neither, so the tests read them as the sign that checking is armed.
constexpr int kSchedule = 236;
constexpr int kCountdown = 107;

// The desktop as the tray engine sees it: a tray or none, a menu that answers what the test
// scripted, and the window's state.
struct FakeDesktop : schedule::TrayHost {
    bool hasTray = true;
    // The command that popUpMenu returns at once; 0 stands for a menu closed without a choice. It
    // stays set until a test changes it.
    int menuAnswer = 0;
    std::vector<int> menusShown;
    bool windowShown = true;
    std::string statusTip;
    std::vector<int> shownImages; // every image the main icon showed, in order
    // The highest level of a progress slot over every show, so an overshoot in the middle of a
    // pass is caught even if the final state is right.
    int maxLevel = 0;

    bool trayAvailable() override { return hasTray; }
    // A repeat of the last image is not recorded, so a redraw for a new tip or bar level adds
    // nothing and the list holds changes of image. A hidden icon adds nothing either.
    void show(const TrayModel& model) override {
        if (model.iconShown && (shownImages.empty() || shownImages.back() != model.shown.image))
            shownImages.push_back(model.shown.image);
        for (int level : model.slotLevels)
            maxLevel = std::max(maxLevel, level);
    }
    int popUpMenu(int menu) override {
        menusShown.push_back(menu);
        return menuAnswer;
    }
    void hideWindow() override { windowShown = false; }
    void showWindowMaximised() override { windowShown = true; }
    void showStatusTip(const std::string& tip) override { statusTip = tip; }
};

// The tray with its timers, settings, desktop and control, as one table row needs it afresh.
struct TrayRig {
    // Members are initialised from top to bottom, and the order matters: lastDatabase needs dir,
    // tray is given the members above it, and control is given tray. Moving one down past its user
    // would hand over an object that is not yet constructed.
    testsupport::TempDir dir;
    testsupport::ManualTimers timers;
    testsupport::MemorySettings settings;
    FakeDesktop desktop;
    // The controller works on these variables themselves: its display commands write the two
    // flags, and a test can change one directly to act as the frame.
    int animatedIcon = 1;
    int trayProgressBar = 1;
    int windowOpened = 0;
    std::string lastDatabase = dir.file("db");
    ui::OperationGuard operation;
    TrayController tray{desktop,
                        timers,
                        settings,
                        {animatedIcon, trayProgressBar, windowOpened, lastDatabase, operation}};
    testsupport::RecordingBackgroundControl control{timers, tray};

    // The tray and the control need each other, so the tray gets its control once both exist. The
    // timer callback holds this, which ties it to the rig's address: a copied or moved rig would
    // still call the first one.
    TrayRig() {
        tray.setControl(control);
        timers.onFire = [this](int id) { tray.onTimer(id); };
    }

    const TrayModel& model() const { return tray.model(); }
    void start() { control.startBackgroundChecking(); }
    // Leaves a warning flashing with no pass running. The change is signalled inside the pass, and
    // the 100 ms afterwards bring the first flash, so the alert image and the change tip are
    // showing on return.
    void flashing() {
        start();
        tray.passStarted(session::Kind::FileContents, 3);
        tray.signalScheduledChange();
        tray.passEnded(true);
        timers.advance(100);
    }
    void paused() {
        start();
        // The answer is still kStop on return, so a test that clicks again has to set its own.
        // This click also adds one to the stops and to the menus shown.
        desktop.menuAnswer = tray::cmd::kStop;
        tray.clicked(TrayController::Click::Context);
    }
    // The content does not matter, since the tests ask just whether the file exists. The temporary
    // stream closes at once, so the file is there on return.
    void leaveWorkingCopy() { std::ofstream(crypto::DatabaseWorkingCopyName(lastDatabase)) << "x"; }
    bool workingCopyLeft() const {
        struct stat st {};
        return ::stat(crypto::DatabaseWorkingCopyName(lastDatabase).c_str(), &st) == 0;
    }
};

struct TrayFixture : ::testing::Test, TrayRig {};

TEST_F(TrayFixture, BackgroundStartShowsTheCountingDownIconAndHidesTheWindow) {
    start();
    EXPECT_TRUE(model().iconShown);
    EXPECT_EQ(model().shown,
              (schedule::TrayFace{tray::kNormalImage, std::string(tray::kCountingDownTip)}));
    EXPECT_EQ(model().menu(), tray::kRunningMenu);
    EXPECT_FALSE(desktop.windowShown);
    // With a tray the window is hidden and this stays 0; a start without a tray sets it to 1.
    EXPECT_EQ(windowOpened, 0);
    EXPECT_EQ(desktop.statusTip, "");

    // The animation runs through frames 1 to 10, then 0.
    timers.advance(170 * 11);
    // The first image is the normal icon from the start itself, so the frames begin at the second.
    std::vector<int> frames(desktop.shownImages.begin() + 1, desktop.shownImages.end());
    std::vector<int> expected;
    // The 170 ms steps reach i = 10, which gives frame 10, and i = 11, where 11 % 11 gives frame
    // 0, so the wrap is covered.
    for (int i = 1; i <= 11; ++i)
        expected.push_back(tray::kFirstFrameImage + i % 11);
    EXPECT_EQ(frames, expected);

    // The flag is changed without a command, so the running animation has to look at it on its
    // own; 1000 ms would hold five more steps of 170 ms.
    animatedIcon = 0;
    const size_t before = desktop.shownImages.size();
    timers.advance(1000);
    EXPECT_EQ(desktop.shownImages.size(), before) << "a stopped animation leaves the icon be";
}

TEST_F(TrayFixture, CommandsLeadToTheirStates) {
    enum class From { CountingDown, Alert, Paused };
    struct Row {
        const char* name;
        From from;
        int command;
        bool iconShown;
        int image;
        std::string_view tip;
        int menu;
        bool paused;
        bool scheduleArmed; // timers 236 and 107
        bool animating;     // timer 248
        bool flashing;      // timer 246 or 247
        bool windowShown;
        // Counted from after the setup, because reaching the paused state already takes one stop.
        int stops; // stop operations run by the command
    };
    const std::string_view counting = tray::kCountingDownTip;
    const std::string_view change = session::KindRow(session::Kind::FileContents).trayChangeTip;
    const std::string_view pausedTip = tray::kPausedTip;
    // Viewing the session log stops checking once in both states, but checking is armed again
    // afterwards if it was counting down and stays paused if it was paused. Opening the window
    // hides the icon yet leaves a running animation timer alone; from a flashing warning there is
    // none, since the alert had already ended it. Menu 397 belongs to running checking and 396 to
    // paused. Where iconShown is false, the image and tip are placeholders that are not compared.
    const Row rows[] = {
        {"open",
         From::CountingDown,
         tray::cmd::kOpen,
         false,
         0,
         {},
         397,
         false,
         false,
         true,
         false,
         true,
         1},
        {"open while flashing",
         From::Alert,
         tray::cmd::kOpen,
         false,
         0,
         {},
         397,
         false,
         false,
         false,
         false,
         true,
         1},
        {"stop", From::CountingDown, tray::cmd::kStop, true, tray::kPausedImage, pausedTip, 396,
         true, false, false, false, false, 1},
        {"stop while flashing", From::Alert, tray::cmd::kStop, true, tray::kPausedImage, pausedTip,
         396, true, false, false, false, false, 1},
        {"start when paused", From::Paused, tray::cmd::kStart, true, tray::kNormalImage, counting,
         397, false, true, true, false, false, 0},
        {"session log", From::CountingDown, tray::cmd::kViewSessionLog, true, tray::kNormalImage,
         counting, 397, false, true, true, false, false, 1},
        {"session log when paused", From::Paused, tray::cmd::kViewSessionLog, true,
         tray::kPausedImage, pausedTip, 396, true, false, false, false, false, 1},
        {"reset warning", From::Alert, tray::cmd::kResetWarning, true, tray::kNormalImage, counting,
         397, false, true, true, false, false, 0},
        // Paused: the icon takes the normal image and the tip its record held before the pause.
        {"reset warning when paused", From::Paused, tray::cmd::kResetWarning, true,
         tray::kNormalImage, counting, 396, true, false, false, false, false, 0},
        {"animation stop", From::CountingDown, tray::cmd::kAnimationStop, true, tray::kNormalImage,
         counting, 397, false, true, true, false, false, 0},
        {"progress visible", From::CountingDown, tray::cmd::kProgressVisible, true,
         tray::kNormalImage, counting, 397, false, true, true, false, false, 0},
        // Paused, a display command changes only its flag.
        {"animation stop when paused", From::Paused, tray::cmd::kAnimationStop, true,
         tray::kPausedImage, pausedTip, 396, true, false, false, false, false, 0},
        {"progress invisible when paused", From::Paused, tray::cmd::kProgressInvisible, true,
         tray::kPausedImage, pausedTip, 396, true, false, false, false, false, 0},
        // Starting afresh ends the flashing.
        {"progress invisible while flashing", From::Alert, tray::cmd::kProgressInvisible, true,
         tray::kNormalImage, counting, 397, false, true, true, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TrayRig f;
        if (row.from == From::Alert) {
            f.flashing();
            // Makes sure the warning really is showing; otherwise a row that expects the flashing
            // to end could pass without testing it.
            ASSERT_EQ(f.model().shown.tip, change);
        } else if (row.from == From::Paused) {
            f.paused();
        } else {
            f.start();
        }
        const int stopsBefore = f.control.stops;
        f.desktop.menuAnswer = row.command;
        f.tray.clicked(TrayController::Click::Context);

        EXPECT_EQ(f.model().iconShown, row.iconShown);
        if (row.iconShown) {
            EXPECT_EQ(f.model().shown, (schedule::TrayFace{row.image, std::string(row.tip)}));
        }
        EXPECT_EQ(f.model().menu(), row.menu);
        EXPECT_EQ(f.model().paused, row.paused);
        EXPECT_EQ(f.timers.isRunning(kSchedule), row.scheduleArmed);
        EXPECT_EQ(f.timers.isRunning(kCountdown), row.scheduleArmed);
        EXPECT_EQ(f.timers.isRunning(tray::kAnimationTimer), row.animating);
        // Flashing alternates between two timers, the one ending as it arms the other, so either
        // of them running counts as flashing.
        EXPECT_EQ(f.timers.isRunning(tray::kAlertOnTimer) ||
                      f.timers.isRunning(tray::kAlertOffTimer),
                  row.flashing);
        EXPECT_EQ(f.desktop.windowShown, row.windowShown);
        EXPECT_EQ(f.control.stops - stopsBefore, row.stops);
    }
}

TEST_F(TrayFixture, DisplayCommandsSetTheFrameFlags) {
    start();
    // The rows build on one another: a command changes its own flag and must leave the other as
    // the previous row set it. From 1 and 1 the pair goes to 0 1, 0 0, 1 0 and back to 1 1, so
    // reordering the rows breaks the expected values.
    for (const auto& [command, animated, bar] : {std::tuple{tray::cmd::kAnimationStop, 0, 1},
                                                 {tray::cmd::kProgressInvisible, 0, 0},
                                                 {tray::cmd::kAnimationStart, 1, 0},
                                                 {tray::cmd::kProgressVisible, 1, 1}}) {
        EXPECT_TRUE(tray.runCommand(command));
        EXPECT_EQ(animatedIcon, animated);
        EXPECT_EQ(trayProgressBar, bar);
    }
    // The result tells a caller whether the id was one of the tray's own commands.
    EXPECT_FALSE(tray.runCommand(32778)) << "not a tray command";
}

TEST_F(TrayFixture, OpenAndStopWipeTheLeftOverWorkingCopy) {
    for (int command : {tray::cmd::kOpen, tray::cmd::kStop, tray::cmd::kViewSessionLog}) {
        start();
        // Left after the start, so its removal can be put down to the command alone.
        leaveWorkingCopy();
        tray.runCommand(command);
        EXPECT_FALSE(workingCopyLeft()) << command;
    }
    start();
    tray.clicked(TrayController::Click::Trigger);
    EXPECT_TRUE(desktop.windowShown);
    // The kOpen round above has already opened the window once, so this is a flag and not a count
    // of openings.
    EXPECT_EQ(windowOpened, 1);
    EXPECT_FALSE(model().iconShown);
}

TEST_F(TrayFixture, TheAlertStartsOnceAndFlashesTheKindOfTheLastPass) {
    start();
    tray.passStarted(session::Kind::Registry, 10);
    tray.signalScheduledChange();
    EXPECT_TRUE(timers.isRunning(tray::kAlertOnTimer));
    EXPECT_EQ(timers.periodOf(tray::kAlertOnTimer), 100);
    EXPECT_FALSE(timers.isRunning(tray::kAnimationTimer));
    // The signal arms the flashing but leaves the tip of the running pass; the change tip comes
    // with the first flash.
    EXPECT_EQ(model().shown.tip, tray::kInProgressTip);

    timers.advance(100);
    EXPECT_EQ(model().shown,
              (schedule::TrayFace{tray::kAlertImage, "Darirudizi - Registry Change!"}));
    EXPECT_TRUE(timers.isRunning(tray::kAlertOffTimer));
    // A second change, in this pass or the next, starts nothing new: the flashing keeps its beat.
    tray.signalScheduledChange();
    tray.passEnded(true);
    tray.passStarted(session::Kind::FileContents, 10);
    tray.signalScheduledChange();
    // No timer time has passed since the first flash, so the off timer is still pending. A second
    // signal that restarted the alert would show up here as a running on timer.
    EXPECT_FALSE(timers.isRunning(tray::kAlertOnTimer));
    tray.passEnded(true);

    timers.advance(500);
    // The tip now names file changes although the alert began with a registry pass: the kind comes
    // from the latest pass, while the rhythm comes from the first signal.
    EXPECT_EQ(model().shown, (schedule::TrayFace{tray::kNormalImage, "Darirudizi - File Change!"}));
    timers.advance(500);
    EXPECT_EQ(model().shown.image, tray::kAlertImage);
    EXPECT_FALSE(timers.isRunning(tray::kAnimationTimer));
}

TEST_F(TrayFixture, ClicksAreIgnoredWhileAPassOrAnotherOperationRuns) {
    start();
    // With kOpen as the answer, a menu that wrongly popped up would also open the window, so both
    // checks below would notice it.
    desktop.menuAnswer = tray::cmd::kOpen;
    tray.passStarted(session::Kind::FileContents, 5);
    tray.clicked(TrayController::Click::Context);
    tray.clicked(TrayController::Click::Trigger);
    EXPECT_TRUE(desktop.menusShown.empty());
    EXPECT_FALSE(desktop.windowShown);
    tray.passEnded(false);
    {
        // Holds the guard as another engine would; it is released at the closing brace, before the
        // clicks that follow.
        ui::OperationGuard::Scope scope(operation);
        tray.clicked(TrayController::Click::Trigger);
        EXPECT_FALSE(desktop.windowShown);
    }
    tray.clicked(TrayController::Click::Other);
    EXPECT_FALSE(desktop.windowShown);
    // The same click that was ignored twice now works, which shows that the pass and the guard
    // were what held it back.
    tray.clicked(TrayController::Click::Trigger);
    EXPECT_TRUE(desktop.windowShown);
}

TEST_F(TrayFixture, ADismissedMenuStartsCheckingAgain) {
    start();
    timers.advance(30000);
    desktop.menuAnswer = 0;
    tray.clicked(TrayController::Click::Context);
    EXPECT_EQ(desktop.menusShown, std::vector<int>{tray::kRunningMenu});
    // The first start is the test's own and the second follows the menu. Checking is held while
    // the menu is open, so closing it without a choice has to arm the timers again.
    EXPECT_EQ(control.starts, 2);
    EXPECT_TRUE(timers.isRunning(kSchedule));
    EXPECT_TRUE(timers.isRunning(kCountdown));
    EXPECT_EQ(model().shown.tip, tray::kCountingDownTip);
}

// A display command that starts checking afresh ends the flashing, but the start after a dismissed
// menu has to keep it, or a look at the menu would lose an unseen change.
TEST_F(TrayFixture, ADismissedMenuKeepsAFlashingWarning) {
    flashing();
    desktop.menuAnswer = 0;
    tray.clicked(TrayController::Click::Context);
    EXPECT_TRUE(timers.isRunning(kSchedule));
    EXPECT_TRUE(model().alertActive);
    timers.advance(100);
    EXPECT_EQ(model().shown, (schedule::TrayFace{tray::kAlertImage, "Darirudizi - File Change!"}));
}

TEST_F(TrayFixture, ADismissedMenuLeavesPausedCheckingPaused) {
    paused();
    // The setup has itself started checking once, so the count is compared with this value and not
    // with 0.
    const int starts = control.starts;
    desktop.menuAnswer = 0;
    tray.clicked(TrayController::Click::Context);
    EXPECT_EQ(desktop.menusShown.back(), tray::kPausedMenu);
    EXPECT_EQ(control.starts, starts);
    EXPECT_FALSE(timers.isRunning(kSchedule));
    EXPECT_EQ(model().shown.tip, tray::kPausedTip);
}

TEST_F(TrayFixture, ProgressNeverPassesFullAndEndsAsTheEntriesFill) {
    struct Row {
        int64_t entries;
        std::array<int, 7> slotLevels; // slot 0 .. 6; the bar fills from 6 down
    };
    // A full bar is 7 slots of 16, or 112. With 40 entries at two sixteenths each the total is 80,
    // which fills five slots, 6 down to 2. With 100 entries at one each, six slots take 96 and
    // slot 0 gets the remaining 4. With 200 entries the bar ends at the same 100, so an entry
    // there adds less than one on average. The row of 0 must leave the bar empty without dividing
    // by the number of entries.
    const Row rows[] = {
        {0, {0, 0, 0, 0, 0, 0, 0}},         {1, {0, 16, 16, 16, 16, 16, 16}},
        {5, {0, 0, 16, 16, 16, 16, 16}},    {10, {16, 16, 16, 16, 16, 16, 16}},
        {40, {0, 0, 16, 16, 16, 16, 16}},   {96, {0, 16, 16, 16, 16, 16, 16}},
        {100, {4, 16, 16, 16, 16, 16, 16}}, {150, {16, 16, 16, 16, 16, 16, 16}},
        {200, {4, 16, 16, 16, 16, 16, 16}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entries);
        TrayRig f;
        f.start();
        f.tray.passStarted(session::Kind::FileContents, row.entries);
        for (int64_t i = 0; i < row.entries; ++i)
            f.tray.stepTrayProgress();
        EXPECT_EQ(f.model().slotLevels, row.slotLevels);
        EXPECT_LE(f.desktop.maxLevel, 16);
        f.tray.passEnded(true);
        EXPECT_FALSE(f.model().barShown());
    }
}

TEST_F(TrayFixture, ProgressFillsLevelByLevel) {
    start();
    tray.passStarted(session::Kind::FileContents, 40);
    std::vector<int> levels;
    for (int i = 0; i < 9; ++i) {
        tray.stepTrayProgress();
        // Packs two slots into one number: the level of slot 6 until it is full, then 100 plus the
        // level of slot 5. After eight entries slot 6 holds 16 and slot 5 holds 0, giving 100; the
        // ninth gives 102.
        levels.push_back(model().slotLevels[6] == 16 ? model().slotLevels[5] + 100
                                                     : model().slotLevels[6]);
    }
    // Two sixteenths an entry; the eighth fills slot 6 and the ninth starts slot 5.
    EXPECT_EQ(levels, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 100, 102}));
}

TEST_F(TrayFixture, TheBarFollowsTheMenuChoiceOrTheSetting) {
    struct Row {
        // 1 shows the bar and 0 hides it whatever the setting says; 2 leaves it to the stored
        // setting, and then a setting that cannot be read means no bar.
        int choice;
        const char* setting; // nullptr: the setting cannot be read
        bool shown;
    };
    const Row rows[] = {
        {2, "0", false}, {2, "1", true}, {1, "0", true}, {0, "1", false}, {2, nullptr, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.choice) + (row.setting ? row.setting : "-"));
        TrayRig f;
        f.trayProgressBar = row.choice;
        if (row.setting)
            f.settings.put(session::Setting::TrayProgressBar, row.setting);
        f.start();
        f.tray.passStarted(session::Kind::FileContents, 96);
        EXPECT_EQ(f.model().barShown(), row.shown);
        f.tray.passEnded(true);
    }
}

TEST_F(TrayFixture, TheTipIsCutAt63Characters) {
    TrayModel cut;
    // The cut is made by setTip itself, so a bare model without a controller is enough; of 70
    // characters the last 7 are dropped.
    cut.setTip(std::string(70, 'x'));
    EXPECT_EQ(cut.record.tip, std::string(63, 'x'));
}

TEST_F(TrayFixture, WithoutATrayTheWindowStandsInForIt) {
    desktop.hasTray = false;
    start();
    // Without an icon there would be nothing to click to bring a hidden window back, so it stays
    // open and its status tip carries what the icon's tip would say.
    EXPECT_TRUE(desktop.windowShown);
    EXPECT_EQ(windowOpened, 1);
    EXPECT_TRUE(tray.windowStandsIn());
    EXPECT_EQ(desktop.statusTip, tray::kCountingDownTip);
    tray.passStarted(session::Kind::FileContents, 1);
    EXPECT_EQ(desktop.statusTip, tray::kInProgressTip);
    tray.signalScheduledChange();
    tray.passEnded(true);
    timers.advance(100);
    EXPECT_EQ(desktop.statusTip, session::KindRow(session::Kind::FileContents).trayChangeTip);

    // The window's Stop does what opening it from the tray would.
    leaveWorkingCopy();
    // While the window stands in for the tray, its Stop also ends the flashing, wipes the working
    // copy, clears the status tip and ends the standing in.
    tray.stopCommandGiven();
    EXPECT_FALSE(timers.isRunning(tray::kAlertOnTimer));
    EXPECT_FALSE(timers.isRunning(tray::kAlertOffTimer));
    EXPECT_FALSE(workingCopyLeft());
    EXPECT_FALSE(tray.windowStandsIn());
    EXPECT_EQ(desktop.statusTip, "");

    // The tray is asked again at the next start.
    desktop.hasTray = true;
    // This start finds a tray, so the window is hidden again and the standing in does not carry
    // over from the earlier start.
    start();
    EXPECT_FALSE(desktop.windowShown);
    EXPECT_FALSE(tray.windowStandsIn());
    leaveWorkingCopy();
    tray.stopCommandGiven();
    EXPECT_TRUE(workingCopyLeft()) << "with a tray the window's Stop is only the stop";
}

} // namespace
