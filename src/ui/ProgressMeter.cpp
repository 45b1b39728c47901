/*
 * Turns running counts of work into bar positions in one of two ways, picked by the stride in the
 * BarScale: a proportional share of the range, or whole strides counted off. takeUp() names an
 * item and advance() adds work; both update their counts before asking showing(), so position()
 * and remaining() keep up without a window. Item texts are paced, so advance() also shows an item
 * that takeUp() had to hold back. finish() comes last and writes the closing texts past the pacer.
 */
#include "ui/ProgressMeter.h"

#include "platform/Numbers.h"
#include "ui/ByteUnits.h"

#include <algorithm>

namespace ui {

namespace {

// Below this total each small move of the bar is worth showing.
constexpr uint64_t kFineTotal = 64000;

} // namespace

bool AddMovesInSteps(uint64_t bytesToAdd) {
    return bytesToAdd >= kFineTotal;
}

BarScale AddScale(uint64_t bytesToAdd) {
    BarScale scale;
    scale.minimumMove = AddMovesInSteps(bytesToAdd) ? kProgressStep : 1;
    return scale;
}

BarScale RecordedTotalScale(double totalBytes) {
    BarScale scale;
    scale.stride = 64000;
    scale.stridesPastTotal = true;
    const double chunks = totalBytes / 64.0;
    if (chunks < 1.0) // nothing to spread: the bar only moves at the end
        return scale;
    float step = static_cast<float>(65000000.0 / chunks);
    // Reached above 4.16 billion bytes. For 6.4 billion, chunks is 100,000,000 and the step 0.65,
    // so the stride grows tenfold and the step becomes 6.5, cut to 6 below; fill() makes up what
    // the cut loses.
    if (step < 1.0f) {
        step = static_cast<float>(650000000.0 / chunks);
        scale.stride = 640000;
    }
    scale.strideStep = static_cast<int64_t>(step);
    return scale;
}

BarScale ByteCopyScale(uint64_t n) {
    struct Band {
        uint64_t low, high, perStep;
    };
    static constexpr Band kBands[] = {{65000, 650000, 10},
                                      {650000, 6500000, 100},
                                      {6500000, 65000000, 1000},
                                      {65000000, 650000000, 10000}};
    BarScale scale;
    scale.stride = 1;
    for (const Band& band : kBands) {
        if (n > band.low && n < band.high)
            scale.stride = band.perStep;
    }
    scale.strideStep = 1;
    // Rounded down: 1,234,567 bytes at 100 per step give 12,345 steps, and the last 67 bytes add
    // none.
    scale.range = static_cast<int64_t>(n / scale.stride);
    return scale;
}

ProgressMeter::ProgressMeter(Progress* window, BarScale scale, uint64_t total, int64_t items,
                             MeterTexts texts, SteadyClock clock)
    : window_(window), scale_(scale), total_(total), itemsLeft_(items), texts_(std::move(texts)),
      itemPacer_(texts_.itemInterval, std::move(clock)) {}

bool ProgressMeter::showing() const {
    return window_ != nullptr && (total_ != 0 || !texts_.quietWithoutWork);
}

void ProgressMeter::takeUp(const std::string& item, const std::string& shown) {
    if (itemsLeft_ > 0)
        --itemsLeft_;
    if (!showing())
        return;
    itemInHand_ = item;
    itemText_ = shown.empty() ? item : shown;
    // Stays false while the pacer holds the item back, so advance() tries again; a newer item
    // simply replaces one not yet shown.
    itemInHandShown_ = false;
    showItemInHand();
}

void ProgressMeter::showItemInHand() {
    if (itemInHandShown_ || !itemPacer_.due())
        return;
    itemPacer_.restart();
    itemInHandShown_ = true;
    window_->setText(texts_.itemId, itemText_);
    window_->setText(progress_ids::kFilesLeft, platform::FormatInteger(itemsLeft_));
    window_->setFileIcon(itemInHand_);
}

int64_t ProgressMeter::positionFor(uint64_t done) const {
    if (total_ == 0)
        return scale_.range;
    // Exact in 128 bits, so a share of a total above 2^53 bytes neither rounds nor overflows.
    __extension__ using Wide = unsigned __int128;
    const Wide share = Wide{std::min(done, total_)} * static_cast<uint64_t>(scale_.range) / total_;
    return static_cast<int64_t>(share);
}

bool ProgressMeter::advance(uint64_t units) {
    done_ += units;
    // An item taken up just after another is shown while it is worked on.
    if (showing())
        showItemInHand();
    if (scale_.stride == 0) {
        const int64_t position = positionFor(done_);
        // position_ stays put on a refusal, so small moves add up: with a minimumMove of 10, three
        // moves of 4 show together as 12.
        if (position - position_ < scale_.minimumMove)
            return false;
        position_ = position;
    } else {
        const uint64_t counted = scale_.stridesPastTotal ? done_ : std::min(done_, total_);
        const uint64_t strides = counted / scale_.stride;
        if (strides <= stridesShown_)
            return false;
        stridesShown_ = strides;
        // Worked out from the whole count, so one call may pass several strides without losing
        // any.
        position_ = static_cast<int64_t>(strides) * scale_.strideStep;
    }
    if (showing()) {
        showPosition();
        if (texts_.dataUnit)
            window_->setText(progress_ids::kDataLeft,
                             DataRemainingText(remaining(), *texts_.dataUnit));
    }
    return true;
}

double ProgressMeter::remaining() const {
    // By strides, 70,000 of 100,000 bytes at a stride of 64,000 leave 36,000, not 30,000. Strides
    // past the total would go negative, hence the floor at 0.
    const double counted = scale_.stride == 0 ? static_cast<double>(std::min(done_, total_))
                                              : static_cast<double>(stridesShown_ * scale_.stride);
    return std::max(static_cast<double>(total_) - counted, 0.0);
}

void ProgressMeter::fill() {
    position_ = scale_.range;
    if (showing())
        showPosition();
}

void ProgressMeter::showPosition() {
    if (scale_.barId == 0)
        window_->setPosition(position_);
    else
        window_->setBarPosition(scale_.barId, position_);
}

void ProgressMeter::finish() {
    fill();
    if (!showing())
        return;
    // Written directly, since the pacer may have held back the last count; the data text is fixed
    // because remaining() can still hold a part stride.
    window_->setText(progress_ids::kFilesLeft, platform::FormatInteger(itemsLeft_));
    if (texts_.dataUnit)
        window_->setText(progress_ids::kDataLeft, texts_.finishedData);
}

} // namespace ui
