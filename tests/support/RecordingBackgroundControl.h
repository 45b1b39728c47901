#pragma once

#include "schedule/BackgroundControl.h"
#include "schedule/BackgroundShell.h"
#include "support/ManualTimers.h"

namespace testsupport {

// The control of scheduled checking as the tray sees it: the background start enters the
// background through the shell and arms the background walk and the countdown; the stop and the
// hold end them. It counts the starts and stops it was asked for.
class RecordingBackgroundControl : public schedule::BackgroundControl {
public:
    static constexpr int kBackgroundWalk = 236;
    static constexpr int kCountdown = 107;

    RecordingBackgroundControl(ManualTimers& timers, schedule::BackgroundShell& shell)
        : timers_(timers), shell_(shell) {}

    int starts = 0;
    int stops = 0;

    void startBackgroundChecking() override {
        ++starts;
        stopTimers();
        shell_.enterBackground();
        timers_.arm(kBackgroundWalk, 60000);
        timers_.arm(kCountdown, 950);
    }
    void stopScheduledChecking() override {
        ++stops;
        stopTimers();
    }
    void holdScheduledChecking() override { stopTimers(); }

private:
    void stopTimers() {
        for (int id : {10, 105, kCountdown, kBackgroundWalk})
            timers_.kill(id);
    }

    ManualTimers& timers_;
    schedule::BackgroundShell& shell_;
};

} // namespace testsupport
