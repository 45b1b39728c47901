#pragma once

#include <chrono>
#include <functional>

namespace ui {

// Input and repainting are let through at most this often, so a long loop does not spend its time
// redrawing, and never much less often, so the window does not freeze.
inline constexpr std::chrono::milliseconds kPumpInterval{50};

// Where paced loops read the time; tests hand in a clock they move themselves.
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// Paces the pumps of a long loop by time, however often the loop reports: the first report pumps,
// later ones only once the interval has passed since the last pump.
class PumpPacer {
public:
    explicit PumpPacer(std::chrono::milliseconds interval = kPumpInterval, SteadyClock clock = {})
        : interval_(interval), clock_(std::move(clock)) {}

    bool due() const { return !started_ || now() - last_ >= interval_; }
    void restart() {
        started_ = true;
        last_ = now();
    }
    // Calls the pump (when there is one) if it is due; the interval runs from its start.
    void pumpIfDue(const std::function<void()>& pump) {
        if (!pump || !due())
            return;
        restart();
        pump();
    }

private:
    std::chrono::steady_clock::time_point now() const {
        return clock_ ? clock_() : std::chrono::steady_clock::now();
    }

    std::chrono::milliseconds interval_;
    SteadyClock clock_;
    bool started_ = false;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace ui
