/*
 * Turns the bytes of a copy into status bar steps. The constructor picks a step size from the
 * total and starts the bar, each call adds bytes and moves it, and the destructor closes it if
 * nobody did.
 */
#include "filecontents/check/StatusBar.h"

#include <algorithm>

namespace filecontents {

ByteCopySteps StepsForByteCopy(uint64_t n) {
    struct Band {
        uint64_t low, high;
        int64_t perStep;
    };
    static constexpr Band kBands[] = {{65000, 650000, 10},
                                      {650000, 6500000, 100},
                                      {6500000, 65000000, 1000},
                                      {65000000, 650000000, 10000}};
    for (const Band& band : kBands) {
        // A total of 1,000,000 falls in the second band and gives 10,000 steps of 100 bytes.
        if (n > band.low && n < band.high)
            return {static_cast<int64_t>(n) / band.perStep, band.perStep};
    }
    return {static_cast<int64_t>(n), 1};
}

ByteCopyProgress::ByteCopyProgress(StatusBar& status, const std::string& text, uint64_t total,
                                   const std::function<void()>& pump, ui::PumpPacer& pacer)
    : status_(status), pump_(pump), pacer_(pacer), steps_(StepsForByteCopy(total)) {
    status_.beginProgress(text, steps_.steps);
    pacer_.pumpIfDue(pump_);
}

void ByteCopyProgress::operator()(uint64_t bytes) {
    done_ += bytes;
    // Dividing the running sum keeps remainders: with 100 bytes a step, two calls of 150 reach
    // steps 1 and 3. The cap stops surplus bytes from overrunning the bar.
    const int64_t reached = std::min(
        steps_.steps, static_cast<int64_t>(done_ / static_cast<uint64_t>(steps_.bytesPerStep)));
    if (reached > stepped_) {
        status_.stepProgress(reached - stepped_);
        stepped_ = reached;
    }
    pacer_.pumpIfDue(pump_);
}

ByteCopyProgress::~ByteCopyProgress() {
    if (!ended_)
        end("Ready");
}

void ByteCopyProgress::end(const std::string& paneText) {
    ended_ = true;
    status_.endProgress(paneText);
}

} // namespace filecontents
