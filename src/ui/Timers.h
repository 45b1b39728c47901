#pragma once

#include <cstdint>

// Timers known by number, as the frame and its views arm them. Engines arm and stop them through
// this seam; the window that owns them calls back into its handler when one fires. Tests drive
// them with a manual clock instead of waiting.
namespace ui {

class Timers {
public:
    virtual ~Timers() = default;
    // (Re)starts timer id: it fires every ms milliseconds until it is killed. Arming a running
    // timer starts its period again.
    virtual void arm(int id, int64_t ms) = 0;
    // Stops timer id; a timer that is not running stays stopped.
    virtual void kill(int id) = 0;
};

} // namespace ui
