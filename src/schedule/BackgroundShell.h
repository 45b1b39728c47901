#pragma once

// What starting and stopping background checking asks of the window and the tray. The control of
// scheduled checking calls it; the tray implements it.
namespace schedule {

class BackgroundShell {
public:
    virtual ~BackgroundShell() = default;
    // Part of the background start, after its stop: the tray icon is set up and the window hidden.
    // Where the desktop offers no tray (asked afresh at each start), the window stays shown and
    // shows the tray's tip in its status bar instead.
    virtual void enterBackground() = 0;
    // The user's Stop Scheduled Checking command, before its stop runs. With no tray the window
    // stands in for the icon, so the command does what opening the window from the tray does.
    virtual void stopCommandGiven() = 0;
};

} // namespace schedule
