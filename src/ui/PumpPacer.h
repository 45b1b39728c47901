#pragma once

#include <chrono>
#include <functional>

namespace ui {

// Input and repainting are let through at most this often, so a long loop does not spend its time
// redrawing, and never much less often, so the window does not freeze.
inline constexpr std::chrono::milliseconds kPumpInterval{50};

// Paces the pumps of a long loop by time, however often the loop reports: the first report pumps,
// later ones only once kPumpInterval has passed since the last pump.
class PumpPacer {
public:
    bool due() const {
        return !started_ || std::chrono::steady_clock::now() - last_ >= kPumpInterval;
    }
    void restart() {
        started_ = true;
        last_ = std::chrono::steady_clock::now();
    }
    // Calls the pump (when there is one) if it is due; the interval runs from its start.
    void pumpIfDue(const std::function<void()>& pump) {
        if (!pump || !due())
            return;
        restart();
        pump();
    }

private:
    bool started_ = false;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace ui
