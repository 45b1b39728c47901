#pragma once

#include "schedule/BackgroundControl.h"
#include "session/DatabaseKind.h"
#include "session/InfoBarTexts.h"
#include "session/ShellCommands.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace session {
class KindEntryPointTable;
class Settings;
struct StoreContext;
} // namespace session

namespace ui {
class OperationGuard;
class SoundPlayer;
class Timers;
} // namespace ui

// Scheduled checking: starting it in a window mode or in the background, stopping it, the
// countdown to the next check and the walk that hands every scheduled database to its kind's pass.
// It lives with the idle view, whose timers it arms through ui::Timers.
namespace schedule {

// The timers of scheduled checking, by their numbers.
namespace timer {
inline constexpr int kStandardWalk = 10;
inline constexpr int kContinuousWalk = 105;
inline constexpr int kBackgroundWalk = 236;
inline constexpr int kCountdown = shell::timer::kCountdown;
// A little less than a second, so the countdown shows 00:00:00 just before the walk starts.
inline constexpr int64_t kCountdownTickMs = 950;
} // namespace timer

enum class WalkMode { Standard, Continuous, Background };
// The interval timer of a walk (10, 105 or 236).
int WalkTimer(WalkMode mode);

using infobar::CountdownText;

// The checking interval as the settings hold it, each part held to the range the schedule dialog
// offers (hours 0..24, minutes and seconds 0..59) whatever was stored: a text that is no number,
// or a negative or too large one, can neither make the interval negative nor overflow it.
struct CheckingInterval {
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;

    int64_t milliseconds() const { return ((hours * 60 + minutes) * 60 + seconds) * 1000; }
};
CheckingInterval ReadCheckingInterval(session::Settings& settings);

// What the passes and the idle view share while scheduled checking runs.
struct SchedulingState {
    int m_nCountdownSound = 1;      // a copy of the countdown-sound setting: 0 bleeps every tick
    int m_bSessionLogWritten = 0;   // a pass wrote to the session log since the last stop
    int m_nCountdownSeconds = 0;    // to the next check
    int m_bCheckingArmed = 0;       // a walk may start: armed, and no pass running
    std::string m_strScheduledPath; // the database the walk hands to the pass running now
    WalkMode m_walkMode = WalkMode::Standard; // the walk of the pass running now
    int64_t m_intervalMs = 0;                 // the interval last read by a start
};

// What the control needs of the windows around it. Empty hooks do nothing.
struct SchedulingHooks {
    // Writes the countdown text the countdown bar shows and repaints the bar.
    std::function<void(const std::string& text)> showCountdown = {};
    // The summary of what the session logged, shown by a stop after a pass wrote to the log.
    std::function<void()> showSessionLogSummary = {};
    // The log entry of a database whose kind has no scheduled pass in this version.
    std::function<void(const std::string& path, session::Kind kind, WalkMode mode)> logPassNotBuilt;
};

class BackgroundShell;

class SchedulingControl : public BackgroundControl {
public:
    // store: what one walk reaches the schedule and the Database Index with; its prompter shows
    // the messages of the control. Every reference must outlive the control.
    SchedulingControl(ui::Timers& timers, session::Settings& settings,
                      ui::OperationGuard& operation, const session::KindEntryPointTable& kinds,
                      ui::SoundPlayer& sound, std::function<session::StoreContext()> store,
                      SchedulingHooks hooks = {});

    SchedulingState& state() { return m_state; }
    const SchedulingState& state() const { return m_state; }
    void setHooks(SchedulingHooks hooks) { m_hooks = std::move(hooks); }
    // The window and tray side of background checking; none keeps the window as it is.
    void setShell(BackgroundShell* shell) { m_shell = shell; }

    // "Start Scheduled Checking": arms the walk of the mode the settings choose, standard or
    // continuous, when the interval is not 0. The other window mode's timer is left as it is. An
    // interval of 0 ends every walk and the countdown, as leaveWindow does.
    void startWindow();
    // "Start Scheduled Checking [ Background Mode ]": stops (showing no summary), enters the
    // background and arms the background walk whatever window mode the settings choose.
    void startBackground();
    // Stops the walks and the countdown, shows 00:00:00 and, when a pass wrote to the session
    // log, its summary once.
    void stop();
    // The user's "Stop Scheduled Checking": what the window standing in for the tray does on it,
    // then the stop.
    void stopCommand();
    // Every timer of scheduled checking ends, as when the idle view leaves the window: nothing is
    // armed afterwards and no walk waits.
    void leaveWindow();

    // BackgroundControl, for the tray's commands.
    void startBackgroundChecking() override { startBackground(); }
    void stopScheduledChecking() override { stop(); }
    void holdScheduledChecking() override { killTimers(); }

    // A timer of the idle view fired: a walk (10, 105, 236) or a countdown tick (107). Other ids
    // are not the control's and do nothing.
    void onTimer(int id);

private:
    void walk(WalkMode mode);
    void runPass(WalkMode mode, const std::string& path, session::Kind kind);
    void countdownTick();
    // Reads the countdown sound and the interval, as every start does; true when the interval is
    // not 0.
    bool readStartSettings();
    void arm(int walkTimer);
    // Ends the walks and the countdown; the countdown is at 0 afterwards.
    void killTimers();
    void showCountdown();

    ui::Timers& m_timers;
    session::Settings& m_settings;
    ui::OperationGuard& m_operation;
    const session::KindEntryPointTable& m_kinds;
    ui::SoundPlayer& m_sound;
    std::function<session::StoreContext()> m_store;
    SchedulingHooks m_hooks;
    BackgroundShell* m_shell = nullptr;
    SchedulingState m_state;
    // A walk whose timer fired while another operation ran; it starts at the first countdown
    // tick after that operation ends.
    std::optional<WalkMode> m_waitingWalk;
};

} // namespace schedule
