/*
 * Turns counts of files and bytes into the texts and bar position of a progress window. A caller
 * takes up a file, advances by the bytes digested and finishes once at the end. Counts are kept
 * even when there is no window or no data to add; only the display calls are skipped then. File
 * texts are held back by time, the bar and the data text by distance moved.
 */
#include "filecontents/add/AddProgressMeter.h"

#include "platform/Numbers.h"

#include <algorithm>

namespace filecontents {

namespace {

constexpr double kKilo = 1024.0;
constexpr double kMega = 1048576.0;
constexpr double kGiga = 1073741824.0;
// Below this total each small move of the bar is worth showing.
constexpr uint64_t kFineTotal = 64000;

} // namespace

std::string SizeBracket(double bytes) {
    if (bytes > kKilo && bytes < kMega)
        return " [" + platform::FormatFixed(bytes / kKilo, 2) + " KB]";
    if (bytes > kMega && bytes < kGiga)
        return " [" + platform::FormatFixed(bytes / kMega, 2) + " MB]";
    if (bytes > kGiga)
        return " [" + platform::FormatFixed(bytes / kGiga, 2) + " GB]";
    return {};
}

std::string DataRemainingText(double bytes, std::string_view unitWord) {
    return platform::FormatWholeBytes(bytes) + std::string(unitWord) + SizeBracket(bytes);
}

// One decimal is printed and then cut off: 1536 gives "1536 Bytes [1.50 KB]".
std::string SearchTotalText(double bytes) {
    return platform::CutAtLastDot(platform::FormatFixed(bytes, 1)) + " Bytes" + SizeBracket(bytes);
}

AddProgressMeter::AddProgressMeter(ui::Progress* progress, uint64_t bytesToAdd, int64_t filesToAdd,
                                   std::string unitWord)
    : progress_(progress), bytesToAdd_(bytesToAdd), filesRemaining_(filesToAdd),
      unitWord_(std::move(unitWord)),
      minimumMove_(bytesToAdd < kFineTotal ? 1 : ui::kProgressStep) {}

void AddProgressMeter::takeUp(const std::string& path) {
    // Counted before the display check, so filesRemaining() holds without a window, and never
    // taken below zero here.
    if (filesRemaining_ > 0)
        --filesRemaining_;
    if (!showing())
        return;
    fileInHand_ = path;
    fileInHandShown_ = false;
    showFileInHand();
}

void AddProgressMeter::showFileInHand() {
    const auto now = std::chrono::steady_clock::now();
    // A file held back here is tried again by advance(); if another is taken up first, it is never
    // shown.
    if (fileInHandShown_ || now - fileShown_ < kTextInterval)
        return;
    fileShown_ = now;
    fileInHandShown_ = true;
    progress_->setText(ui::progress_ids::kFile, fileInHand_);
    progress_->setText(ui::progress_ids::kFilesLeft, platform::FormatInteger(filesRemaining_));
    progress_->setFileIcon(fileInHand_);
}

void AddProgressMeter::advance(uint64_t bytes) {
    bytesDone_ += bytes;
    if (!showing())
        return;
    // A large file taken up just after another is shown while it is read.
    showFileInHand();
    // Capped because files may have grown since they were counted: 1200 bytes done of 1000 gives a
    // full bar, not one past its end. showing() has ruled out a zero divisor.
    const uint64_t done = std::min(bytesDone_, bytesToAdd_);
    const auto position =
        static_cast<int64_t>(static_cast<double>(done) / static_cast<double>(bytesToAdd_) *
                             static_cast<double>(ui::kProgressUpper));
    // Measured from the last position shown, so small advances add up until they make a step.
    if (position - shownPosition_ < minimumMove_)
        return;
    shownPosition_ = position;
    progress_->setPosition(position);
    showData();
}

void AddProgressMeter::showData() {
    const uint64_t left = bytesToAdd_ - std::min(bytesDone_, bytesToAdd_);
    progress_->setText(ui::progress_ids::kDataLeft,
                       DataRemainingText(static_cast<double>(left), unitWord_));
}

void AddProgressMeter::finish() {
    if (!showing())
        return;
    progress_->setPosition(ui::kProgressUpper);
    // Set without the time limit, since the last files taken up or given back may not have been
    // shown.
    progress_->setText(ui::progress_ids::kFilesLeft, platform::FormatInteger(filesRemaining_));
    progress_->setText(ui::progress_ids::kDataLeft, "0 bytes.");
}

} // namespace filecontents
