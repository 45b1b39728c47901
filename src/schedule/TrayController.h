#pragma once

#include "schedule/BackgroundShell.h"
#include "schedule/PassTray.h"
#include "schedule/TrayModel.h"
#include "schedule/TrayProgressBar.h"

#include <optional>
#include <string>

namespace session {
class Settings;
}
namespace ui {
class OperationGuard;
class Timers;
} // namespace ui

namespace schedule {

class BackgroundControl;
class TrayHost;

// The tray of background checking: its set-up by the background start, the animation and the
// change alert on their timers, the clicks and the nine menu commands, and what the background
// passes show while they run. Every change goes to the model and is then shown through the host.
class TrayController : public PassTray, public BackgroundShell {
public:
    // What the tray shares with the frame and the idle view.
    struct Shared {
        int& animatedIcon;    // the animation runs while this is not 0
        int& trayProgressBar; // the bar: 2 follows the setting, 1 always, 0 never
        int& windowOpened;    // 0 while a start with a command line waits for the first paint
        const std::string& lastDatabasePath; // whose left-over working copy the commands wipe
        const ui::OperationGuard& operation;
    };

    enum class Click {
        Trigger, // the left button: the window opens
        Context, // the right button: the menu
        Other,
    };

    TrayController(TrayHost& host, ui::Timers& timers, session::Settings& settings,
                   const Shared& shared);

    // The control the commands start and stop checking through.
    void setControl(BackgroundControl& control) { control_ = &control; }

    const TrayModel& model() const { return model_; }
    // True while background checking runs without a tray and the window stands in for it.
    bool windowStandsIn() const { return model_.iconShown && !trayAvailable_; }

    // BackgroundShell
    void enterBackground() override;
    void stopCommandGiven() override;

    // A click on the main icon or on the progress icon.
    void clicked(Click click);
    // The tray menu's commands; false for a command that is not the tray's.
    bool runCommand(int command);
    // Timers 246, 247 and 248; false for another timer.
    bool onTimer(int id);

    // PassTray
    void passStarted(session::Kind kind, int64_t entryCount) override;
    void stepTrayProgress() override;
    void signalScheduledChange() override;
    void passEnded(bool finished) override;

private:
    void startAlert();
    void flash(bool alertImage, int stopTimer, int nextTimer);
    void leaveTray();
    void wipeLeftOverWorkingCopy();
    // A display command: its flag changes, and checking starts afresh unless it is paused.
    void changeDisplay(int& flag, int value);
    void startBackground();
    void stopChecking();
    void show();

    TrayHost& host_;
    ui::Timers& timers_;
    session::Settings& settings_;
    Shared shared_;
    BackgroundControl* control_ = nullptr;
    TrayModel model_;
    bool trayAvailable_ = false;
    int progressBarSetting_ = 0; // the setting as a pass last read it
    std::string statusTip_;      // the tip shown in the status bar, if any
    std::optional<TrayProgressBar> progress_;
};

} // namespace schedule
