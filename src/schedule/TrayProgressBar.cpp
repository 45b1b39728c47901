/*
 * Spreads a pass's entries over the tray's slots by integer division in the constructor, which
 * picks one of three paces; step() then counts entries and reports the slot and level that
 * changed.
 */
#include "schedule/TrayProgressBar.h"

#include "schedule/TrayModel.h"

#include <algorithm>

namespace schedule {

namespace {
constexpr int64_t kSteps = 96; // six slots of sixteen levels
constexpr int64_t kFilledSlots = kSteps / tray::kFullLevel;
} // namespace

TrayProgressBar::TrayProgressBar(int64_t entryCount) {
    // For 200 entries a level takes 2 and a slot 32, so 192 fill six slots and the last 8 bring
    // the seventh to level 4.
    if (entryCount >= kSteps) {
        entriesPerStep_ = entryCount / kSteps;
        entriesPerSlot_ = tray::kFullLevel * entriesPerStep_;
    } else if (entryCount >= kFilledSlots) {
        // At least 6 entries means at most 16 levels each, so entriesPerSlot_ is never 0 here. For
        // 19 entries a slot shows 5, 10, then full.
        levelsPerEntry_ = static_cast<int>(kSteps / entryCount);
        entriesPerSlot_ = tray::kFullLevel / levelsPerEntry_;
    } else if (entryCount > 0) {
        slotsPerEntry_ = static_cast<int>(std::max<int64_t>(1, kFilledSlots / entryCount));
    }
}

void TrayProgressBar::step(const Show& show) {
    if (!slotLeft())
        return;
    if (slotsPerEntry_ > 0) {
        fillWholeSlots(show);
        return;
    }
    if (entriesPerSlot_ == 0)
        return;
    const int before = level_;
    ++entriesInSlot_;
    if (entriesPerStep_ > 0) {
        if (++entriesInStep_ == entriesPerStep_) {
            ++level_;
            entriesInStep_ = 0;
        }
    } else {
        level_ += levelsPerEntry_;
    }
    if (entriesInSlot_ == entriesPerSlot_)
        completeSlot(show);
    else if (level_ != before)
        show(slot_, std::min(level_, tray::kFullLevel));
}

void TrayProgressBar::fillWholeSlots(const Show& show) {
    for (int i = 0; i < slotsPerEntry_ && slotLeft(); ++i)
        completeSlot(show);
}

// Slots run from 6 to 0; at -1 slotLeft() turns false and step() stops reporting.
void TrayProgressBar::completeSlot(const Show& show) {
    show(slot_, tray::kFullLevel);
    --slot_;
    entriesInSlot_ = 0;
    level_ = 0;
}

} // namespace schedule
