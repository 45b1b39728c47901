#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace testsupport {

// What a linker wrapper fails, armed by a test for one file at a time and read by the wrapper on
// whatever thread calls it: the state is kept under a lock, and a flag read without it lets every
// call go straight through while nothing is armed.
template <class State> class ArmedFailure {
public:
    void arm(State state) {
        const std::lock_guard lock(mutex_);
        state_ = std::move(state);
        anyArmed_ = true;
    }
    void disarm() {
        const std::lock_guard lock(mutex_);
        state_.reset();
        anyArmed_ = false;
    }
    bool anyArmed() const { return anyArmed_.load(); }

    // The state is read and changed only while the lock returned here is held.
    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }
    std::optional<State>& state() { return state_; }

private:
    std::mutex mutex_;
    std::optional<State> state_;
    std::atomic<bool> anyArmed_{false};
};

} // namespace testsupport
