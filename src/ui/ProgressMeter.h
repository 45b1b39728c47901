#pragma once

#include "ui/Progress.h"
#include "ui/PumpPacer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ui {

// How a bar follows the work done (bytes or items) out of a total.
struct BarScale {
    int64_t range = kProgressUpper; // the position of a full bar
    // With no stride the bar stands at done / total of its range (full for a zero total), and
    // moves only once it has gone minimumMove units or more.
    int64_t minimumMove = 0;
    // With a stride the bar moves strideStep units for each whole stride done, and the work left
    // counts down a stride at a time.
    uint64_t stride = 0;
    int64_t strideStep = 0;
    // Strides done beyond the total (files grown since they were recorded) still move the bar.
    bool stridesPastTotal = false;
    // Which bar moves: 0 the window's bar, else the bar with this control id (windows with a bar
    // for each section).
    int barId = 0;
};

// Whether an add of this many bytes moves its bar in counted steps (64,000 bytes or more) rather
// than with every block.
bool AddMovesInSteps(uint64_t bytesToAdd);
// An add's bar: 1-unit moves below 64,000 bytes, moves of kProgressStep above, so a run moves it
// at most 6,500 times however many files it holds.
BarScale AddScale(uint64_t bytesToAdd);
// A check's bar: the range spread over the recorded total in strides of 64,000 bytes (640,000
// when a stride would be worth less than one unit); the step is worked out in single precision.
BarScale RecordedTotalScale(double totalBytes);
// A status-bar copy of n bytes: one step per byte, or per 10, 100, 1,000 or 10,000 bytes in the
// bands above 65,000 bytes (bounds excluded); the range is the number of steps.
BarScale ByteCopyScale(uint64_t n);

// What a meter shows besides the bar.
struct MeterTexts {
    int itemId = progress_ids::kFile; // where the item in hand is shown
    // Items are shown at most this often (zero: every one), the files-left count with them.
    std::chrono::milliseconds itemInterval = kPumpInterval;
    // The word after the data remaining (" Bytes."); none: no data text.
    std::optional<std::string> dataUnit = " Bytes.";
    // The data text once the work is done.
    std::string finishedData = "0 bytes.";
    // With no work to do the window is left as it is.
    bool quietWithoutWork = true;
};

// Turns counts of items and bytes into a progress window's bar and texts, and limits how often
// they are shown: the arithmetic every long operation shares. Without a window (or while quiet)
// it still keeps count, so a caller with a bar of its own can read position().
class ProgressMeter {
public:
    ProgressMeter(Progress* window, BarScale scale, uint64_t total, int64_t items = 0,
                  MeterTexts texts = {}, SteadyClock clock = {});

    bool showing() const;

    // An item is taken up: the items left go down, and the item is shown (with `shown` as its
    // text, the item itself when empty) once the item interval allows, while it is worked on if
    // not at once.
    void takeUp(const std::string& item, const std::string& shown = {});
    // An item taken up goes back to those left (skipped with a known cause).
    void giveBack() { ++itemsLeft_; }

    // units more were done; true when the bar moved (or, by strides, when a stride was passed).
    bool advance(uint64_t units);
    // The work done so far is `done` in all.
    bool advanceTo(uint64_t done) { return advance(done > done_ ? done - done_ : 0); }

    // The bar full.
    void fill();
    // The bar full, the items left as they are and no data left.
    void finish();

    int64_t position() const { return position_; }
    int64_t itemsLeft() const { return itemsLeft_; }
    // The work still to do as the bar counts it (by strides, a stride at a time), never below 0.
    double remaining() const;

private:
    int64_t positionFor(uint64_t done) const;
    void showItemInHand();
    void showPosition();

    Progress* window_;
    BarScale scale_;
    uint64_t total_;
    int64_t itemsLeft_;
    MeterTexts texts_;
    PumpPacer itemPacer_;
    uint64_t done_ = 0;
    uint64_t stridesShown_ = 0;
    int64_t position_ = 0;
    std::string itemInHand_;
    std::string itemText_;
    bool itemInHandShown_ = true;
};

} // namespace ui
