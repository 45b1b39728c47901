#include "support/RecordingProgress.h"

namespace testsupport {

void RecordingProgress::setText(int controlId, const std::string& text) {
    texts_[controlId].push_back(text);
}

void RecordingProgress::setRange(int64_t lower, int64_t upper) {
    lower_ = lower;
    upper_ = upper;
}

void RecordingProgress::setPosition(int64_t position) {
    position_ = position;
    positions_.push_back(position);
}

void RecordingProgress::pump() {
    ++pumps_;
    if (cancelAfter_ >= 0 && pumps_ >= cancelAfter_)
        cancelled_ = true;
    if (onPump)
        onPump();
}

bool RecordingProgress::waitForAnswer() {
    ++waits_;
    return answer_;
}

std::string RecordingProgress::text(int controlId) const {
    auto it = texts_.find(controlId);
    return it == texts_.end() || it->second.empty() ? std::string() : it->second.back();
}

} // namespace testsupport
