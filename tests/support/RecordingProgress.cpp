/*
 * Stores what an engine reports to its progress window and plays the user's part back to it. Moves
 * of a bar and checks for a press go through pump(), whose running count decides when a planned
 * Cancel is pressed; texts and ranges are stored without pumping. A press is only a flag until the
 * matching check takes it.
 */
#include "support/RecordingProgress.h"

namespace testsupport {

void RecordingProgress::setText(int controlId, const std::string& text) {
    texts_[controlId].push_back(text);
}

void RecordingProgress::setRange(int64_t lower, int64_t upper) {
    lower_ = lower;
    upper_ = upper;
}

// Pumps before storing, so an onPump handler still reads the previous position.
void RecordingProgress::setPosition(int64_t position) {
    pump();
    position_ = position;
    positions_.push_back(position);
}

void RecordingProgress::setBarPosition(int barId, int64_t position) {
    pump();
    barPositions_[barId].push_back(position);
}

int64_t RecordingProgress::barPosition(int barId) const {
    const auto it = barPositions_.find(barId);
    return it == barPositions_.end() || it->second.empty() ? 0 : it->second.back();
}

RecordingProgress::StatusIcon RecordingProgress::statusIconAt(int controlId) const {
    const auto it = marks_.find(controlId);
    return it == marks_.end() ? StatusIcon::None : it->second;
}

void RecordingProgress::setSecondaryPosition(int64_t position) {
    pump();
    secondaryPosition_ = position;
}

void RecordingProgress::pressCancel() {
    if (cancelHook_)
        cancelHook_();
    cancelPressed_ = true;
}

void RecordingProgress::pump() {
    ++pumps_;
    // With cancelAfter_ at 3, the third pump presses Cancel and the fourth does not; -1 turns this
    // off.
    if (cancelAfter_ >= 0 && pumps_ == cancelAfter_)
        pressCancel();
    if (onPump)
        onPump();
}

// Pumps first, so a press due on this very pump is reported now; reading it clears it.
bool RecordingProgress::checkCancel() {
    pump();
    const bool pressed = cancelPressed_;
    cancelPressed_ = false;
    return pressed;
}

bool RecordingProgress::checkProceed() {
    pump();
    const bool pressed = proceedPressed_;
    proceedPressed_ = false;
    return pressed;
}

bool RecordingProgress::waitForAnswer() {
    ++waits_;
    if (!answer_ && cancelHook_)
        cancelHook_();
    return answer_;
}

std::string RecordingProgress::text(int controlId) const {
    auto it = texts_.find(controlId);
    return it == texts_.end() || it->second.empty() ? std::string() : it->second.back();
}

std::string RecordingProgress::percentText() const {
    return std::to_string(ui::ProgressPercent(position_, lower_, upper_)) + "%";
}

} // namespace testsupport
