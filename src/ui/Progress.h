#pragma once

#include <cstdint>
#include <string>

namespace ui {

// What an engine sees of a progress window: texts by control id, a bar, the buttons' states and a
// pump that lets the user interface breathe.
class Progress {
public:
    virtual ~Progress() = default;

    virtual void setText(int controlId, const std::string& text) = 0;
    virtual void setRange(int64_t lower, int64_t upper) = 0;
    virtual void setPosition(int64_t position) = 0;
    virtual void setStep(int64_t step) = 0;
    virtual void stepIt() = 0;

    // Lets the window process input and repaint; cheap to call often (it works at most every
    // ~50 ms).
    virtual void pump() = 0;

    // True once the user pressed Stop or Cancel; stays true.
    virtual bool cancelRequested() const = 0;

    // Turns the Stop button into OK / shows Proceed, and waits in an event loop until the user
    // answers. Returns true for Proceed or OK, false for Cancel.
    virtual void enableOk(bool enabled) = 0;
    virtual void enableProceed(bool enabled) = 0;
    virtual bool waitForAnswer() = 0;

    virtual void close() = 0;
};

} // namespace ui
