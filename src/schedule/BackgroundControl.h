#pragma once

// What the tray's commands ask of the control of scheduled checking.
namespace schedule {

class BackgroundControl {
public:
    virtual ~BackgroundControl() = default;
    // Starts background checking afresh: stop, tray set-up, and the schedule armed with a full
    // interval.
    virtual void startBackgroundChecking() = 0;
    // The stop: the schedule's timers stop, the countdown reads 00:00:00, and the session-log
    // summary shows when a pass wrote to the log.
    virtual void stopScheduledChecking() = 0;
    // Holds the schedule while the tray menu is open: the schedule's timers stop and the countdown
    // is cleared, with no text written, until the chosen command decides.
    virtual void holdScheduledChecking() = 0;
};

} // namespace schedule
