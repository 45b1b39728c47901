#pragma once

#include "ui/Progress.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace filecontents {

// How often texts that change with every file are shown: the window repaints no more often, so
// setting them in between costs time and shows nothing.
inline constexpr std::chrono::milliseconds kTextInterval{50};

// " [1.50 KB]", " [2.00 MB]" or " [1.00 GB]" for a byte count strictly inside a band; empty at
// exactly 1024, 1048576 or 1073741824 bytes and below 1024.
std::string SizeBracket(double bytes);

// The data-remaining text of the add window: the whole bytes, the unit word and the bracket.
std::string DataRemainingText(double bytes, std::string_view unitWord);

// The total-size text of the "Searching..." window: the whole bytes, " Bytes" and the bracket.
std::string SearchTotalText(double bytes);

// Drives the add window from counts: the bar's position is the share of the data to add that has
// been digested, so a large file moves it smoothly and costs no more window updates than a small
// one (the bar moves in steps of at least 10 units, at most 6,500 times a run, in 1-unit steps for
// totals under 64,000 bytes). With no data to add the window shows nothing at all.
class AddProgressMeter {
public:
    AddProgressMeter(ui::Progress* progress, uint64_t bytesToAdd, int64_t filesToAdd,
                     std::string unitWord = " Bytes.");

    bool showing() const { return progress_ != nullptr && bytesToAdd_ != 0; }

    // A file is taken up: the files remaining go down, and the file is shown, once kTextInterval
    // has passed since the last one was (while it is digested, if not at once).
    void takeUp(const std::string& path);
    // A file taken up is given back to the files remaining (skipped with a known cause).
    void giveBack() { ++filesRemaining_; }
    // Bytes of the file in hand have been digested.
    void advance(uint64_t bytes);
    // The end of the run: the bar full, no data remaining, and the files remaining as they are.
    void finish();

    int64_t filesRemaining() const { return filesRemaining_; }

private:
    void showData();
    void showFileInHand();

    ui::Progress* progress_;
    uint64_t bytesToAdd_;
    int64_t filesRemaining_;
    std::string unitWord_;
    uint64_t bytesDone_ = 0;
    int64_t shownPosition_ = 0;
    int64_t minimumMove_;
    std::chrono::steady_clock::time_point fileShown_{};
    std::string fileInHand_;
    bool fileInHandShown_ = true;
};

} // namespace filecontents
