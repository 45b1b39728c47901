/*
 * Forwards the whole ui::Progress interface to a RecordingProgress held by reference. It keeps no
 * record of its own, so the engine may destroy this object and the test still reads texts,
 * positions and flags from the target.
 */
#pragma once

#include "support/RecordingProgress.h"

namespace testsupport {

// Hands an engine that owns its window a window the test keeps: every call goes to the test's
// RecordingProgress, which outlives the engine.
class RecordingProgressRef : public ui::Progress {
public:
    explicit RecordingProgressRef(RecordingProgress& target) : t_(target) {}
    void setText(int id, const std::string& text) override { t_.setText(id, text); }
    void setFileIcon(const std::string& path) override { t_.setFileIcon(path); }
    void setStatusIcon(StatusIcon icon) override { t_.setStatusIcon(icon); }
    void setStatusIconAt(int id, StatusIcon icon) override { t_.setStatusIconAt(id, icon); }
    void setRange(int64_t lower, int64_t upper) override { t_.setRange(lower, upper); }
    void setStep(int64_t step) override { t_.setStep(step); }
    void setPosition(int64_t position) override { t_.setPosition(position); }
    // The target adds the delta to its own position: standing at 40, a delta of 5 records 45 and
    // counts one pump.
    void offsetPosition(int64_t delta) override { t_.offsetPosition(delta); }
    void stepIt() override { t_.stepIt(); }
    void setSecondaryPosition(int64_t p) override { t_.setSecondaryPosition(p); }
    void offsetSecondaryPosition(int64_t d) override { t_.offsetSecondaryPosition(d); }
    void disableSecondaryBar() override { t_.disableSecondaryBar(); }
    void setBarPosition(int id, int64_t p) override { t_.setBarPosition(id, p); }
    void offsetBarPosition(int id, int64_t d) override { t_.offsetBarPosition(id, d); }
    void pump() override { t_.pump(); }
    // The check clears the press in the target, so asking again gives false until Cancel is
    // pressed once more.
    bool checkCancel() override { return t_.checkCancel(); }
    bool checkProceed() override { return t_.checkProceed(); }
    void enableOk(bool enabled) override { t_.enableOk(enabled); }
    void enableProceed(bool enabled) override { t_.enableProceed(enabled); }
    void enableCancel(bool enabled) override { t_.enableCancel(enabled); }
    bool waitForAnswer() override { return t_.waitForAnswer(); }
    void finish() override { t_.finish(); }
    void setHelpHandler(std::function<void(const std::string& topic)> openHelp) override {
        t_.setHelpHandler(std::move(openHelp));
    }
    // The hook is stored in the target and stays there after this object is gone, so what it
    // captures must still be alive if the test presses Cancel later.
    void setCancelHook(std::function<void()> hook) override { t_.setCancelHook(std::move(hook)); }

private:
    RecordingProgress& t_;
};

} // namespace testsupport
