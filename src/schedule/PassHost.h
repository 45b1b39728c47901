#pragma once

#include "schedule/ScheduledPass.h"
#include "schedule/SchedulingControl.h"

class QWidget;

namespace schedule {
class PassTray;
}

// Where the scheduled passes of every kind run: the idle view, which holds the walk, the tray of
// background checking and what a pass logs through.
class PassHost {
public:
    // The window of a window pass opens over it.
    virtual QWidget& passOwner() = 0;
    virtual schedule::WalkMode walkMode() = 0;
    // What a logging pass writes and reports through.
    virtual schedule::PassEnvironment PassEnvironmentFor(bool background) = 0;
    // What a background pass shows in the tray.
    virtual schedule::PassTray& passTray() = 0;

protected:
    ~PassHost() = default;
};
