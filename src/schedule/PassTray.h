#pragma once

#include "session/DatabaseKind.h"

#include <cstdint>

// What a background pass shows in the tray while it runs. Window passes have no tray; every
// kind's background pass reports through this one meter, so the progress slots, the in-progress
// tip and the change alert behave the same whatever is checked.
namespace schedule {

class PassTray {
public:
    virtual ~PassTray() = default;
    // The pass of a database of this kind starts over entryCount entries: the in-progress tip and,
    // where the bar is shown, the progress slots at level 0. The kind names the alert's change.
    virtual void passStarted(session::Kind kind, int64_t entryCount) = 0;
    // The pass takes up its next entry; the bar moves by the entry's share.
    virtual void stepTrayProgress() = 0;
    // A change was found: the alert starts, once, and outlives the pass.
    virtual void signalScheduledChange() = 0;
    // The pass has ended; finished is false for an ending that checked nothing (a missing, empty
    // or unsealed database). The progress slots go.
    virtual void passEnded(bool finished) = 0;
};

} // namespace schedule
