/*
 * Turns the events of a running comparison into counts, progress, a tray alert and a sound. Taking
 * up an item restarts its byte progress, reads then move the meter, and the end of the comparison
 * settles the counts from what was gathered. The window, meter and tray may each be absent.
 */
#include "schedule/PassFeedback.h"

#include "schedule/PassTray.h"
#include "ui/Progress.h"
#include "ui/ProgressMeter.h"

namespace schedule {

void PassFeedback::itemTaken(const std::string& name, const std::string& shown) {
    ++taken_;
    chunksOfItem_ = 0;
    if (setup_.meter) {
        setup_.meter->takeUp(name, shown);
        if (setup_.meterCountsItems)
            setup_.meter->advance(1);
    }
    if (setup_.tray && setup_.traySteps == TraySteps::PerItem)
        setup_.tray->stepTrayProgress();
}

void PassFeedback::storedEntryTaken() {
    if (setup_.tray && setup_.traySteps == TraySteps::PerStoredEntry)
        setup_.tray->stepTrayProgress();
}

void PassFeedback::read(uint64_t bytesOfItem) {
    if (!setup_.meter)
        return;
    // The bar follows whole 64-byte chunks, as the check of all files shows it.
    const uint64_t chunks = bytesOfItem / 64;
    // bytesOfItem is the item's running total and must not shrink, as the subtraction is unsigned.
    // Totals of 100 and then 200 advance the meter by 64 and then 128; the last 8 bytes stay
    // unshown.
    setup_.meter->advance((chunks - chunksOfItem_) * 64);
    chunksOfItem_ = chunks;
}

bool PassFeedback::cancelRequested() {
    if (setup_.sessionEnding && setup_.sessionEnding()) {
        counts_.sessionEnded = true;
        return true;
    }
    return setup_.window && setup_.window->checkCancel();
}

void PassFeedback::changeFound() {
    ++counts_.changed;
    if (setup_.tray)
        setup_.tray->signalScheduledChange();
    if (!soundPlayed_ && setup_.changeSound) {
        soundPlayed_ = true;
        setup_.sound.play(*setup_.changeSound);
    }
}

void PassFeedback::finished(const ui::CheckTotals& totals) {
    counts_.cancelled = totals.cancelled;
    // The interrupted item was taken up but not compared. With 10 taken, 2 unreadable, 1 changed
    // and a cancel, this gives 3 unchecked, 7 checked and 6 unchanged.
    const int64_t interrupted = totals.cancelled && taken_ > 0 ? 1 : 0;
    counts_.unchecked += interrupted;
    counts_.checked = taken_ - counts_.unchecked;
    counts_.unchanged = counts_.checked - counts_.changed;
    if (setup_.meter && !totals.cancelled)
        setup_.meter->fill();
    if (!setup_.window)
        return;
    if (!totals.cancelled)
        ui::ShowCompletion(*setup_.window, setup_.completion);
    setup_.window->finish();
}

} // namespace schedule
