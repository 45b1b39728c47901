/*
 * Two flags decide everything: a started Scope sets running_ and its destructor clears it, while
 * sessionEnding_, once set, stays set and refuses every later Scope.
 */
#include "ui/OperationGuard.h"

#include <utility>

namespace ui {

OperationGuard::Scope::Scope(OperationGuard& guard) {
    if (guard.running_ || guard.sessionEnding_)
        return;
    guard.running_ = true;
    guard_ = &guard;
}

OperationGuard::Scope::~Scope() {
    if (guard_)
        guard_->release();
}

void OperationGuard::endSession(std::function<void()> atEnd) {
    sessionEnding_ = true;
    if (running_) {
        if (!atEnd_)
            atEnd_ = std::move(atEnd);
        return;
    }
    if (atEnd)
        atEnd();
}

void OperationGuard::release() {
    running_ = false;
    // atEnd_ is emptied before the call, so it runs once.
    if (auto atEnd = std::exchange(atEnd_, nullptr))
        atEnd();
}

} // namespace ui
