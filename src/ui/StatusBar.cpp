/*
 * Drives a status bar's progress from byte counts through a ProgressMeter without a window,
 * pumping at the start and after each report.
 */
#include "ui/StatusBar.h"

namespace ui {

ByteCopyProgress::ByteCopyProgress(StatusBar& status, const std::string& text, uint64_t total,
                                   const std::function<void()>& pump, PumpPacer& pacer)
    : status_(status), pump_(pump), pacer_(pacer), meter_(nullptr, ByteCopyScale(total), total) {
    status_.beginProgress(text, ByteCopyScale(total).range);
    pacer_.pumpIfDue(pump_);
}

void ByteCopyProgress::operator()(uint64_t bytes) {
    if (meter_.advance(bytes)) {
        // The meter gives an absolute position but the bar takes increments, so stepped_ remembers
        // what was already sent.
        status_.stepProgress(meter_.position() - stepped_);
        stepped_ = meter_.position();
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

} // namespace ui
