/*
 * Turns clicks, menu commands, timer ticks and the progress of background passes into changes of
 * one TrayModel, which show() hands to the host. A background start gives the icon its normal
 * picture and arms the animation timer; a change alert swaps that timer for two flashing ones, and
 * the next start swaps them back. With a BackgroundControl set, starts and stops go through it;
 * without one a start runs enterBackground() directly and a stop does nothing. Where the desktop
 * has no tray, the window's status bar carries the tip.
 */
#include "schedule/TrayController.h"

#include "crypto/StorePaths.h"
#include "platform/SafeFile.h"
#include "schedule/BackgroundControl.h"
#include "schedule/TrayHost.h"
#include "session/Settings.h"
#include "ui/OperationGuard.h"
#include "ui/Timers.h"

namespace schedule {

// Shared is copied, but its members are references: the flags, the path and the guard must outlive
// the controller, and a command's change to a flag reaches its other users.
TrayController::TrayController(TrayHost& host, ui::Timers& timers, session::Settings& settings,
                               const Shared& shared)
    : host_(host), timers_(timers), settings_(settings), shared_(shared) {}

void TrayController::enterBackground() {
    model_.passInProgress = false;
    model_.animationFrame = 0;
    timers_.arm(tray::kAnimationTimer, tray::kAnimationMs);
    // Starting afresh ends a flashing alert: the icon goes back to counting down.
    timers_.kill(tray::kAlertOnTimer);
    timers_.kill(tray::kAlertOffTimer);
    model_.alertActive = false;
    model_.pausedMenu = false;
    model_.record.image = tray::kNormalImage;
    model_.setTip(tray::kCountingDownTip);
    model_.add(model_.record);

    trayAvailable_ = host_.trayAvailable();
    if (trayAvailable_) {
        host_.hideWindow();
    } else {
        // The window stays; a paint must not take it for a start still to be made.
        shared_.windowOpened = 1;
    }
    show();
}

void TrayController::stopCommandGiven() {
    if (windowStandsIn())
        leaveTray();
}

void TrayController::clicked(Click click) {
    if (model_.passInProgress || shared_.operation.running() || !model_.iconShown)
        return;
    if (click == Click::Trigger) {
        runCommand(tray::cmd::kOpen);
    } else if (click == Click::Context) {
        // Checking is held before the menu opens; a dismissal ends the hold below with a fresh
        // start, unless checking is paused.
        if (control_)
            control_->holdScheduledChecking();
        const int chosen = host_.popUpMenu(model_.menu());
        if (chosen != 0) {
            runCommand(chosen);
        } else if (!model_.paused) {
            // Dismissed: checking goes on rather than staying stopped behind a moving icon; a
            // change warning that was flashing stays until it is reset.
            const bool alert = model_.alertActive;
            // The alert state is read beforehand because enterBackground() clears it; startAlert()
            // then stops the animation timer that the start armed.
            startBackground();
            if (alert)
                startAlert();
        }
    }
}

bool TrayController::runCommand(int command) {
    switch (command) {
    case tray::cmd::kOpen:
        // leaveTray() sets windowOpened before the window is shown, so that its paint is not taken
        // for a start still to be made.
        leaveTray();
        host_.showWindowMaximised();
        stopChecking();
        return true;
    case tray::cmd::kStop:
        timers_.kill(tray::kAlertOnTimer);
        timers_.kill(tray::kAlertOffTimer);
        // The icon stays shown while paused, so a further animation tick would replace the paused
        // picture with a frame.
        timers_.kill(tray::kAnimationTimer);
        wipeLeftOverWorkingCopy();
        model_.remove();
        // This face bypasses the record, which keeps its own image and tip.
        model_.add({tray::kPausedImage, std::string(tray::kPausedTip)});
        model_.pausedMenu = true;
        model_.paused = true;
        show();
        stopChecking();
        return true;
    case tray::cmd::kStart:
        model_.paused = false;
        model_.remove();
        startBackground();
        model_.pausedMenu = false;
        return true;
    case tray::cmd::kViewSessionLog:
        timers_.kill(tray::kAlertOnTimer);
        timers_.kill(tray::kAlertOffTimer);
        wipeLeftOverWorkingCopy();
        stopChecking();
        if (!model_.paused)
            startBackground();
        return true;
    case tray::cmd::kResetWarning:
        model_.record.image = tray::kNormalImage;
        model_.modify();
        show();
        if (!model_.paused) {
            timers_.kill(tray::kAlertOnTimer);
            timers_.kill(tray::kAlertOffTimer);
            startBackground();
            model_.pausedMenu = false;
        }
        return true;
    case tray::cmd::kAnimationStart:
        changeDisplay(shared_.animatedIcon, 1);
        return true;
    case tray::cmd::kAnimationStop:
        changeDisplay(shared_.animatedIcon, 0);
        return true;
    case tray::cmd::kProgressVisible:
        changeDisplay(shared_.trayProgressBar, 1);
        return true;
    case tray::cmd::kProgressInvisible:
        changeDisplay(shared_.trayProgressBar, 0);
        return true;
    default:
        return false;
    }
}

bool TrayController::onTimer(int id) {
    switch (id) {
    case tray::kAnimationTimer:
        // leaveTray() does not kill this timer; the iconShown test makes its ticks harmless once
        // the icon is gone.
        if (shared_.animatedIcon != 0 && model_.iconShown) {
            // The frame wraps after the eleventh picture: frame 10 shows 422, then (10 + 1) % 11 =
            // 0 shows 412.
            model_.animationFrame = (model_.animationFrame + 1) % tray::kFrameCount;
            model_.record.image = tray::kFirstFrameImage + model_.animationFrame;
            model_.modify();
            show();
        }
        return true;
    case tray::kAlertOnTimer:
        flash(true, tray::kAlertOnTimer, tray::kAlertOffTimer);
        return true;
    case tray::kAlertOffTimer:
        flash(false, tray::kAlertOffTimer, tray::kAlertOnTimer);
        return true;
    default:
        return false;
    }
}

void TrayController::passStarted(session::Kind kind, int64_t entryCount) {
    model_.passInProgress = true;
    // Kept after the pass ends, since flash() takes the alert's tip from it.
    model_.alertKind = kind;
    model_.setTip(tray::kInProgressTip);
    model_.modify();
    if (shared_.trayProgressBar == 2)
        progressBarSetting_ = static_cast<int>(settings_.number(
            session::Setting::TrayProgressBar, session::AnyNumberOr(progressBarSetting_)));
    const bool bar =
        shared_.trayProgressBar == 1 || (shared_.trayProgressBar == 2 && progressBarSetting_ != 0);
    // Level 0 instead of kNoSlot is what makes barShown() true and lets stepTrayProgress() go on.
    model_.slotLevels.fill(bar ? 0 : TrayModel::kNoSlot);
    progress_.emplace(entryCount);
    show();
}

void TrayController::stepTrayProgress() {
    if (!progress_ || !model_.barShown())
        return;
    bool changed = false;
    // One step can report several slots: with 2 entries each fills three, and the host is still
    // called once.
    progress_->step([&](int slot, int level) {
        model_.slotLevels[static_cast<size_t>(slot)] = level;
        changed = true;
    });
    if (changed)
        show();
}

void TrayController::signalScheduledChange() {
    // A further change during an alert must not arm the first flash again, or both flash timers
    // would run side by side.
    if (!model_.alertActive)
        startAlert();
}

void TrayController::passEnded(bool /*finished: the icon keeps its picture either way*/) {
    model_.slotLevels.fill(TrayModel::kNoSlot);
    progress_.reset();
    model_.passInProgress = false;
    show();
}

void TrayController::startAlert() {
    model_.alertActive = true;
    timers_.arm(tray::kAlertOnTimer, tray::kFirstFlashMs);
    timers_.kill(tray::kAnimationTimer);
}

// Shows one half of the flash, then kills its own timer and arms the other: the alert picture
// comes after 100 ms, the normal one 500 ms later, and so on until both timers are killed.
void TrayController::flash(bool alertImage, int stopTimer, int nextTimer) {
    model_.setTip(session::KindRow(model_.alertKind).trayChangeTip);
    model_.record.image = alertImage ? tray::kAlertImage : tray::kNormalImage;
    model_.modify();
    show();
    timers_.kill(stopTimer);
    timers_.arm(nextTimer, tray::kFlashMs);
}

void TrayController::leaveTray() {
    timers_.kill(tray::kAlertOnTimer);
    timers_.kill(tray::kAlertOffTimer);
    wipeLeftOverWorkingCopy();
    shared_.windowOpened = 1;
    // Removing the icon makes windowStandsIn() false, so show() empties the status bar tip as
    // well.
    model_.remove();
    show();
}

void TrayController::wipeLeftOverWorkingCopy() {
    if (!shared_.lastDatabasePath.empty())
        platform::WipeIfPresent(crypto::DatabaseWorkingCopyName(shared_.lastDatabasePath));
}

// A progress bar command replaces the flag's 2 with 1 or 0, after which passStarted() no longer
// reads the setting.
void TrayController::changeDisplay(int& flag, int value) {
    flag = value;
    // While paused the choice only takes effect at the next start, so checking stays paused.
    if (!model_.paused)
        startBackground();
}

void TrayController::startBackground() {
    if (control_)
        control_->startBackgroundChecking();
    else
        enterBackground();
}

void TrayController::stopChecking() {
    if (control_)
        control_->stopScheduledChecking();
}

void TrayController::show() {
    host_.show(model_);
    // The status bar is written only when the tip there changes, so that the pane's other texts
    // are not overwritten at every frame of the animation.
    std::string statusTip = windowStandsIn() ? model_.shown.tip : std::string();
    if (statusTip != statusTip_) {
        statusTip_ = std::move(statusTip);
        host_.showStatusTip(statusTip_);
    }
}

} // namespace schedule
