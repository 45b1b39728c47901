#pragma once

#include <cstdint>
#include <functional>

// How a background pass fills the tray's seven progress slots as it takes up its entries: 96 steps
// of one sixteenth across six slots, so that a database whose size is a multiple of 96 ends with
// six full slots and the seventh empty. The slots fill from the last (6) down to the first.
//
// A database of fewer than six entries has more than 16 levels an entry and no slot size; there
// each entry fills max(1, 6 / n) whole slots instead, so that no level above full is ever shown.
// A database of no entries moves nothing.
namespace schedule {

class TrayProgressBar {
public:
    // Shows level (0 to 16) on slot (0 to 6).
    using Show = std::function<void(int slot, int level)>;

    explicit TrayProgressBar(int64_t entryCount);

    // The pass takes up its next entry: shows what changed, at most one full slot and one level.
    // Once the last slot is full, nothing changes any more.
    void step(const Show& show);

private:
    void fillWholeSlots(const Show& show);
    void completeSlot(const Show& show);
    bool slotLeft() const { return slot_ >= 0 && slot_ <= 6; }

    int slot_ = 6;
    int level_ = 0;
    int64_t entriesInSlot_ = 0;
    int64_t entriesInStep_ = 0;
    int64_t entriesPerStep_ = 0; // 96 entries or more: one level every so many entries
    int levelsPerEntry_ = 0;     // fewer than 96: so many levels at each entry
    int64_t entriesPerSlot_ = 0;
    int slotsPerEntry_ = 0; // fewer than 6: whole slots at each entry
};

} // namespace schedule
