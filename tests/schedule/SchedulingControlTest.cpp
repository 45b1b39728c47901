#include "schedule/SchedulingControl.h"

#include "crypto/EncryptedFile.h"
#include "schedule/BackgroundShell.h"
#include "session/KindEntryPoints.h"
#include "store/CheckingSchedule.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/ManualTimers.h"
#include "support/RecordingSoundPlayer.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/OperationGuard.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

using schedule::SchedulingControl;
using schedule::WalkMode;
using session::Kind;
using session::Setting;
using testsupport::Installation;
namespace timer = schedule::timer;

namespace {

struct PassRun {
    std::string path;
    Kind kind;
    WalkMode mode;
    bool built; // the kind's own pass ran, not the entry for a pass not in this version
    bool operator==(const PassRun&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PassRun& run) {
    return out << run.path << " kind " << static_cast<int>(run.kind) << " mode "
               << static_cast<int>(run.mode) << (run.built ? " built" : " not built");
}

struct RecordingShell : schedule::BackgroundShell {
    void enterBackground() override { ++entered; }
    void stopCommandGiven() override { ++stopCommands; }
    int entered = 0;
    int stopCommands = 0;
};

struct ControlTest : ::testing::Test {
    ControlTest() {
        control.setShell(&shell);
        timers.onFire = [this](int id) { control.onTimer(id); };
        control.setHooks(
            {.showCountdown = [this](const std::string& text) { shown.push_back(text); },
             .showSessionLogSummary = [this] { ++summaries; },
             .logPassNotBuilt = [this](const std::string& path, Kind kind,
                                       WalkMode mode) { passNotBuilt(path, kind, mode); }});
    }

    void interval(const std::string& hours, const std::string& minutes, const std::string& seconds,
                  const std::string& mode = "P") {
        inst.setConfig(Setting::CheckingHours, hours);
        inst.setConfig(Setting::CheckingMinutes, minutes);
        inst.setConfig(Setting::CheckingSeconds, seconds);
        inst.setConfig(Setting::CheckingMode, mode);
    }

    // Registers the file-contents passes; every other kind has none yet.
    void registerFileContentsPasses() {
        session::KindEntryPoints entry;
        entry.scheduledWindowPass = [this](const std::string& path) {
            passRan(path, Kind::FileContents, std::nullopt);
        };
        entry.backgroundPass = [this](const std::string& path) {
            passRan(path, Kind::FileContents, WalkMode::Background);
        };
        kinds.registerKind(Kind::FileContents, entry);
    }

    void passRan(const std::string& path, Kind kind, std::optional<WalkMode> mode) {
        checkPassState(path);
        runs.push_back({path, kind, mode.value_or(walking), true});
        if (duringPass)
            duringPass();
    }
    void passNotBuilt(const std::string& path, Kind kind, WalkMode mode) {
        checkPassState(path);
        runs.push_back({path, kind, mode, false});
    }
    // While a pass runs nothing can start another walk.
    void checkPassState(const std::string& path) {
        EXPECT_EQ(control.state().m_strScheduledPath, path);
        EXPECT_EQ(control.state().m_bCheckingArmed, 0);
        EXPECT_EQ(control.state().m_nCountdownSeconds, 0);
        EXPECT_FALSE(timers.isRunning(schedule::WalkTimer(walking)));
        EXPECT_FALSE(timers.isRunning(timer::kCountdown));
    }

    void schedulePaths(const std::vector<std::string>& paths) {
        std::string text;
        for (const std::string& path : paths)
            text += store::ScheduleLineFor(path);
        inst.writeSchedule(text);
    }

    std::map<int, int64_t> running() const {
        std::map<int, int64_t> armed;
        for (const int id : {timer::kStandardWalk, timer::kContinuousWalk, timer::kBackgroundWalk,
                             timer::kCountdown})
            if (timers.isRunning(id))
                armed[id] = timers.periodOf(id);
        return armed;
    }

    Installation inst;
    testsupport::ManualTimers timers;
    ui::OperationGuard operation;
    session::KindEntryPointTable kinds;
    testsupport::RecordingSoundPlayer sound;
    SchedulingControl control{timers, inst.settings, operation,
                              kinds,  sound,         [this] { return inst.store(); }};
    std::vector<std::string> shown;
    int summaries = 0;
    RecordingShell shell;
    std::vector<PassRun> runs;
    WalkMode walking = WalkMode::Standard;
    std::function<void()> duringPass;
};

TEST(CountdownTextTest, HoursMinutesAndSecondsInTwoDigitsEach) {
    EXPECT_EQ(schedule::CountdownText(0), "00:00:00");
    EXPECT_EQ(schedule::CountdownText(59), "00:00:59");
    EXPECT_EQ(schedule::CountdownText(3725), "01:02:05");
    EXPECT_EQ(schedule::CountdownText(89999), "24:59:59");
}

// Hand-edited settings are held to the dialog's ranges, so the interval is never negative and
// never overflows.
TEST_F(ControlTest, IntervalSettingsAreHeldToTheDialogsRanges) {
    const struct {
        std::string hours, minutes, seconds;
        int64_t milliseconds;
    } cases[] = {
        {"abc", "-5", "99999", 59'000},
        {"-5", "99999", "abc", 59 * 60'000},
        {"99999", "abc", "-5", 24 * 3'600'000},
        {"99999999999999999999999", "2147483647", "2147483647", 59 * 60'000 + 59'000},
        {"24", "59", "59", 89'999'000},
        {" 1", "1x", "+1", 3'661'000},
    };
    for (const auto& c : cases) {
        interval(c.hours, c.minutes, c.seconds);
        EXPECT_EQ(schedule::ReadCheckingInterval(inst.settings).milliseconds(), c.milliseconds)
            << c.hours << " " << c.minutes << " " << c.seconds;
    }
    EXPECT_TRUE(inst.prompter.texts().empty());
}

TEST_F(ControlTest, StartStopAndBackgroundStateTable) {
    using Armed = std::map<int, int64_t>;
    const struct {
        std::string hours, minutes, seconds, mode;
        bool background;
        Armed armed;
    } cases[] = {
        {"0", "1", "0", "P", false, {{timer::kStandardWalk, 60'000}, {timer::kCountdown, 950}}},
        {"0", "0", "5", "N", false, {{timer::kContinuousWalk, 5'000}, {timer::kCountdown, 950}}},
        {"0", "0", "0", "P", false, {}},
        {"0", "1", "0", "", false, {}},
        {"0", "1", "0", "n", false, {}},
        {"0", "1", "0", "", true, {{timer::kBackgroundWalk, 60'000}, {timer::kCountdown, 950}}},
        {"1", "0", "0", "N", true, {{timer::kBackgroundWalk, 3'600'000}, {timer::kCountdown, 950}}},
        {"0", "0", "0", "P", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hours + ":" + c.minutes + ":" + c.seconds + " mode '" + c.mode + "'" +
                     (c.background ? " background" : ""));
        control.stop();
        shown.clear();
        shell.entered = 0;
        interval(c.hours, c.minutes, c.seconds, c.mode);
        if (c.background)
            control.startBackground();
        else
            control.startWindow();
        EXPECT_EQ(running(), c.armed);
        EXPECT_EQ(shell.entered, c.background ? 1 : 0);
        // The stop before each case leaves the flag as it was; only an arming start sets it.
        if (!c.armed.empty()) {
            EXPECT_EQ(control.state().m_bCheckingArmed, 1);
        }
        // A window start writes no countdown text; the first tick shows the interval less one
        // second.
        if (!c.background) {
            EXPECT_TRUE(shown.empty());
        }
        if (!c.armed.empty()) {
            shown.clear();
            timers.advance(950);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0],
                      schedule::CountdownText(
                          schedule::ReadCheckingInterval(inst.settings).milliseconds() / 1000 - 1));
        }
    }
    // Stop ends every walk and the countdown and shows 00:00:00.
    shown.clear();
    control.stop();
    EXPECT_EQ(running(), (Armed{}));
    EXPECT_EQ(shown, std::vector<std::string>{"00:00:00"});
    // A window start does not stop the other window mode's walk.
    interval("0", "0", "5", "P");
    control.startWindow();
    interval("0", "0", "7", "N");
    control.startWindow();
    EXPECT_EQ(running(), (Armed{{timer::kStandardWalk, 5'000},
                                {timer::kContinuousWalk, 7'000},
                                {timer::kCountdown, 950}}));
}

TEST_F(ControlTest, CountdownTicksDownToZeroAndBleepsOnlyWhenAsked) {
    interval("0", "0", "3");
    inst.setConfig(Setting::SilentCountdown, "0");
    control.startWindow();
    timers.advance(950 * 3);
    EXPECT_EQ(shown, (std::vector<std::string>{"00:00:02", "00:00:01", "00:00:00"}));
    EXPECT_EQ(sound.played.size(), 3u);
    EXPECT_EQ(sound.played[0].name, "blp");
    control.stop(); // at 0 a tick does nothing
    shown.clear();
    inst.setConfig(Setting::CheckingSeconds, "2");
    control.startWindow();
    timers.kill(timer::kStandardWalk);
    timers.advance(950 * 4);
    EXPECT_EQ(shown, (std::vector<std::string>{"00:00:01", "00:00:00"}));
    EXPECT_EQ(sound.played.size(), 5u);

    inst.setConfig(Setting::SilentCountdown, "1");
    control.startWindow();
    timers.advance(950);
    EXPECT_EQ(sound.played.size(), 5u);
}

// One walk over every kind: each line goes to its kind's pass in the schedule's order; the kinds
// without a scheduled pass yet get their entry; a backup number and a database without a record go
// to the file-contents pass, and so does a database whose path only begins another's.
TEST_F(ControlTest, OneWalkHandsEveryLineToItsKindsPassInScheduleOrder) {
    registerFileContentsPasses();
    const std::string perms = inst.databasePath("perms"), dirs = inst.databasePath("dirs"),
                      regs = inst.databasePath("regs"), servs = inst.databasePath("servs"),
                      files = inst.databasePath("files"), gone = inst.databasePath("gone"),
                      alpha = inst.databasePath("alpha");
    inst.writeIndex(Installation::Record(files + "*2", "6") + Installation::Record(perms, "P") +
                    Installation::Record(dirs, "D") + Installation::Record(regs, "R") +
                    Installation::Record(servs, "S") + Installation::Record(alpha + "bet", "D"));
    schedulePaths({perms, dirs, regs, servs, files, gone, alpha});
    interval("0", "0", "30", "P");
    control.startWindow();

    timers.advance(30'000);
    const WalkMode w = WalkMode::Standard;
    EXPECT_EQ(runs, (std::vector<PassRun>{{perms, Kind::Permissions, w, false},
                                          {dirs, Kind::DirectoryStructure, w, false},
                                          {regs, Kind::Registry, w, false},
                                          {servs, Kind::Services, w, false},
                                          {files, Kind::FileContents, w, true},
                                          {gone, Kind::FileContents, w, true},
                                          {alpha, Kind::FileContents, w, true}}));
    EXPECT_TRUE(inst.prompter.texts().empty());
    // Every pass re-armed: the next walk comes a full interval after the last pass.
    EXPECT_EQ(running(),
              (std::map<int, int64_t>{{timer::kStandardWalk, 30'000}, {timer::kCountdown, 950}}));
    EXPECT_EQ(control.state().m_bCheckingArmed, 1);
    EXPECT_EQ(control.state().m_nCountdownSeconds, 30);

    // The background walk takes the background column.
    runs.clear();
    walking = WalkMode::Background;
    schedulePaths({files, dirs});
    control.startBackground();
    timers.advance(30'000);
    EXPECT_EQ(runs, (std::vector<PassRun>{
                        {files, Kind::FileContents, WalkMode::Background, true},
                        {dirs, Kind::DirectoryStructure, WalkMode::Background, false}}));
    EXPECT_EQ(running(),
              (std::map<int, int64_t>{{timer::kBackgroundWalk, 30'000}, {timer::kCountdown, 950}}));
}

// A window pass re-reads the settings when it ends; a standard walk over a kind of another
// subsystem leaves 10 and 107 armed and 105 not.
TEST_F(ControlTest, AWindowPassStartsCheckingAgainWithTheSettingsOfNow) {
    registerFileContentsPasses();
    const std::string dirs = inst.databasePath("dirs");
    inst.writeIndex(Installation::Record(dirs, "D"));
    schedulePaths({dirs});
    interval("0", "0", "10", "P");
    control.startWindow();
    timers.advance(10'000);
    EXPECT_EQ(running(),
              (std::map<int, int64_t>{{timer::kStandardWalk, 10'000}, {timer::kCountdown, 950}}));
    duringPass = [this] { inst.setConfig(Setting::CheckingSeconds, "20"); };
    schedulePaths({inst.databasePath("files")});
    timers.advance(10'000);
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(timers.periodOf(timer::kStandardWalk), 20'000);
    EXPECT_EQ(control.state().m_nCountdownSeconds, 20);
}

// An interval that reads as 0 after a pass, whether stored as 0 or as no number, leaves checking
// idle as a start with 0 does: nothing stays armed and no further pass runs.
TEST_F(ControlTest, AnIntervalReadAsZeroAfterAPassLeavesCheckingIdle) {
    registerFileContentsPasses();
    schedulePaths({inst.databasePath("one")});
    for (const std::string seconds : {"0", "x", ""}) {
        SCOPED_TRACE("seconds '" + seconds + "'");
        runs.clear();
        duringPass = nullptr;
        interval("0", "0", "10", "P");
        control.startWindow();
        duringPass = [&] { inst.setConfig(Setting::CheckingSeconds, seconds); };
        timers.advance(10'000);
        EXPECT_EQ(runs.size(), 1u);
        EXPECT_EQ(running(), (std::map<int, int64_t>{}));
        EXPECT_EQ(control.state().m_bCheckingArmed, 0);
        timers.advance(10'100);
        EXPECT_EQ(runs.size(), 1u) << "passes ran with no interval between them";
    }
    EXPECT_TRUE(inst.prompter.texts().empty());
}

// A schedule whose last line lost its CR LF is not one Add wrote (a spoilt final block reads so):
// Add writes nothing to it, and the walk names it and checks nothing, not even the lines before.
TEST_F(ControlTest, AScheduleWhoseLastLineLostItsLineEndIsDamaged) {
    registerFileContentsPasses();
    const std::string files = inst.databasePath("files"), cut = inst.databasePath("cut");
    std::string last = store::ScheduleLineFor(cut);
    last.resize(last.size() - 2); // without its CR LF
    inst.writeSchedule(store::ScheduleLineFor(files) + last);
    const std::string stored = testsupport::ReadFile(inst.schedulePath);
    EXPECT_THROW(store::ScheduleOf(inst.store(), crypto::kScheduleDecryptFile)
                     ->add(inst.databasePath("added")),
                 ui::DamagedFile);
    EXPECT_EQ(testsupport::ReadFile(inst.schedulePath), stored);

    interval("0", "0", "10", "P");
    control.startWindow();
    timers.advance(10'000);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{ui::DamagedFileText(inst.schedulePath) + "\n" +
                                       std::string(store::kDamagedScheduleChecksNothing)});
}

TEST_F(ControlTest, FiringsDuringAPassOrAnotherOperationStartNoSecondWalk) {
    registerFileContentsPasses();
    schedulePaths({inst.databasePath("one"), inst.databasePath("two")});
    interval("0", "0", "10", "N");
    control.startWindow();
    // A window pass pumps events: the interval timers and a tick reaching it change nothing.
    duringPass = [this] {
        for (const int id : {timer::kStandardWalk, timer::kContinuousWalk, timer::kCountdown})
            control.onTimer(id);
    };
    walking = WalkMode::Continuous;
    timers.advance(10'000);
    EXPECT_EQ(runs.size(), 2u);
    duringPass = nullptr;

    // Another engine runs when the interval comes: the walk waits until it has ended.
    runs.clear();
    {
        const ui::OperationGuard::Scope other(operation);
        timers.advance(10'000);
        EXPECT_TRUE(runs.empty());
        timers.advance(950 * 2);
        EXPECT_TRUE(runs.empty());
    }
    timers.advance(950);
    EXPECT_EQ(runs.size(), 2u);

    // The session ends during a pass: the walk stops before the next one.
    runs.clear();
    duringPass = [this] { operation.endSession({}); };
    timers.advance(10'000);
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(ControlTest, TheSummaryShowsOnceForWhatThePassesLogged) {
    registerFileContentsPasses();
    schedulePaths({inst.databasePath("one")});
    duringPass = [this] { control.state().m_bSessionLogWritten = 1; };
    interval("0", "0", "10", "P");
    control.startWindow();
    timers.advance(10'000);
    control.stop();
    EXPECT_EQ(summaries, 1);
    control.stop();
    EXPECT_EQ(summaries, 1);

    // A background start after logged window passes shows none.
    control.startWindow();
    timers.advance(10'000);
    control.startBackground();
    EXPECT_EQ(summaries, 1);
    EXPECT_EQ(shell.entered, 1);
}

// What cannot be read is told by name and runs no pass; checking stays armed for the next
// interval.
TEST_F(ControlTest, AScheduleOrIndexThatCannotBeReadRunsNoPass) {
    registerFileContentsPasses();
    const std::string one = inst.databasePath("one");
    interval("0", "0", "10", "P");
    const auto expectNoPass = [&](const std::vector<std::string>& texts) {
        inst.prompter.clear();
        control.startWindow();
        timers.advance(10'000);
        EXPECT_TRUE(runs.empty());
        EXPECT_EQ(inst.prompter.texts(), texts);
        EXPECT_EQ(timers.periodOf(timer::kStandardWalk), 10'000);
        EXPECT_EQ(control.state().m_bCheckingArmed, 1);
    };

    std::filesystem::remove(inst.schedulePath);
    expectNoPass({crypto::MissingFileMessage("CCDN")});

    testsupport::WriteFile(inst.schedulePath, std::string(17, 'x'));
    expectNoPass({"Couldn't read " + inst.schedulePath + "\nReason: EndOfFile."});

    // A damaged schedule is named once for the walk; no pass runs from it.
    testsupport::WriteFile(inst.schedulePath, testsupport::RandomBytes(4096, 29));
    expectNoPass({ui::DamagedFileText(inst.schedulePath) + "\n" +
                  std::string(store::kDamagedScheduleChecksNothing)});

    schedulePaths({one});
    testsupport::WriteFile(inst.indexPath, std::string(31, 'x'));
    expectNoPass({"Couldn't read " + inst.indexPath + "\nReason: EndOfFile."});

    // A missing index is told once for the walk; every database goes to the file-contents pass.
    std::filesystem::remove(inst.indexPath);
    inst.prompter.clear();
    timers.advance(10'000);
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{crypto::MissingFileMessage("MFRDN")});
    EXPECT_EQ(runs, (std::vector<PassRun>{{one, Kind::FileContents, WalkMode::Standard, true}}));
}

// What stops a pass is told naming its database, since one walk hands on several; the walk goes on.
TEST_F(ControlTest, APassThatFailsIsToldNamingItsDatabase) {
    registerFileContentsPasses();
    const std::string one = inst.databasePath("one"), two = inst.databasePath("two");
    schedulePaths({one, two});
    interval("0", "0", "10", "P");
    duringPass = [] { throw std::runtime_error("out of memory"); };
    control.startWindow();
    timers.advance(10'000);
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(inst.prompter.texts(),
              (std::vector<std::string>{"Couldn't check " + one + "\nReason: out of memory",
                                        "Couldn't check " + two + "\nReason: out of memory"}));
}

// The user's stop tells the window first; the tray's hold while its menu is open stops the timers
// without a word; leaving the idle view ends every timer.
TEST_F(ControlTest, StopCommandHoldAndLeavingTheWindow) {
    interval("0", "0", "10", "P");
    control.startBackground();
    shown.clear();
    control.holdScheduledChecking();
    EXPECT_EQ(running(), (std::map<int, int64_t>{}));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(shell.stopCommands, 0);

    control.startBackgroundChecking();
    control.stopCommand();
    EXPECT_EQ(shell.stopCommands, 1);
    EXPECT_EQ(running(), (std::map<int, int64_t>{}));
    EXPECT_EQ(shown.back(), "00:00:00");

    control.startWindow();
    control.leaveWindow();
    EXPECT_EQ(running(), (std::map<int, int64_t>{}));
    EXPECT_EQ(control.state().m_bCheckingArmed, 0);
}

} // namespace
