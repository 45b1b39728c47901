#include "ui/ProgressMeter.h"

#include "support/RecordingProgress.h"

#include <gtest/gtest.h>

namespace {

using ui::BarScale;
using ui::ProgressMeter;
namespace ids = ui::progress_ids;

constexpr uint64_t kGiB = 1ull << 30;

// Where a proportional bar stands once `done` of `total` is done: exact in whole units however
// large the total, full for a zero total, never past full.
TEST(ProgressMeter, ShareOfTheTotal) {
    struct Case {
        uint64_t done, total;
        int64_t position;
    } cases[] = {
        {0, 0, 65000},
        {50, 100, 32500},
        {100, 100, 65000},
        {150, 100, 65000},
        {1, 3, 21666},
        {3 * kGiB, 6 * kGiB, 32500},
        {4 * kGiB + 1, 8 * kGiB, 32500},
        {5 * kGiB - 1, 5 * kGiB, 64999},
        {(1ull << 60) - 1, 1ull << 60, 64999}, // a double would round this up to full
    };
    for (const Case& c : cases) {
        ProgressMeter meter(nullptr, {}, c.total);
        meter.advanceTo(c.done);
        EXPECT_EQ(meter.position(), c.position) << c.done << " of " << c.total;
    }
}

// Items counted one by one reach exactly (i + 1) * 65000 / n.
TEST(ProgressMeter, CountsOfItems) {
    ProgressMeter meter(nullptr, {}, 7);
    std::vector<int64_t> positions;
    for (int i = 0; i < 7; ++i) {
        meter.advance(1);
        positions.push_back(meter.position());
    }
    EXPECT_EQ(positions, (std::vector<int64_t>{9285, 18571, 27857, 37142, 46428, 55714, 65000}));
}

// An add's bar moves by 1 unit under 64,000 bytes and by 10 from there: smaller moves wait.
TEST(ProgressMeter, AnAddMovesOnlyByItsSmallestStep) {
    struct Case {
        uint64_t total;
        std::vector<uint64_t> blocks;
        std::vector<int64_t> shown;
    } cases[] = {
        {63999, {1, 1, 1}, {1, 2, 3}},
        {64000, {5, 5, 5, 5}, {10, 20}},
        {6500000, {999, 1, 500, 499}, {10}},
    };
    for (const Case& c : cases) {
        testsupport::RecordingProgress window;
        ProgressMeter meter(&window, ui::AddScale(c.total), c.total);
        for (uint64_t block : c.blocks)
            meter.advance(block);
        EXPECT_EQ(window.positions(), c.shown) << c.total;
    }
}

// A check's bar spreads the range over the recorded total in strides; each stride moves it by the
// truncated single-precision step, the data left falls a stride at a time, and strides past the
// total (grown files) still count.
TEST(ProgressMeter, ACheckMovesByStrides) {
    struct Case {
        double total;
        uint64_t stride;
        int64_t step;
        uint64_t done;
        int64_t position;
        double remaining;
    } cases[] = {
        {3145728, 64000, 1322, 64000 * 49 + 63999, 64778, 9728},
        {1000, 64000, 4160000, 63999, 0, 1000},
        {1000, 64000, 4160000, 64000, 4160000, 0},
        {30, 64000, 0, 64000, 0, 0},
        {8.0 * kGiB, 640000, 4, 1280000, 8, 8.0 * kGiB - 1280000},
        {1e12, 640000, 0, 1280000, 0, 1e12 - 1280000},
        {128000, 64000, 32500, 192000, 97500, 0},
    };
    for (const Case& c : cases) {
        const BarScale scale = ui::RecordedTotalScale(c.total);
        EXPECT_EQ(scale.stride, c.stride) << c.total;
        EXPECT_EQ(scale.strideStep, c.step) << c.total;
        ProgressMeter meter(nullptr, scale, static_cast<uint64_t>(c.total));
        meter.advance(c.done);
        EXPECT_EQ(meter.position(), c.position) << c.total;
        EXPECT_EQ(meter.remaining(), c.remaining) << c.total;
    }
}

// A status-bar copy: the steps by band, and the bar never past its last step.
TEST(ProgressMeter, AByteCopyStepsByBand) {
    struct Case {
        uint64_t size;
        uint64_t perStep;
        int64_t range;
    } cases[] = {
        {0, 1, 0},
        {65000, 1, 65000},
        {65001, 10, 6500},
        {700000, 100, 7000},
        {6500001, 1000, 6500},
        {649999999, 10000, 64999},
        {650000000, 1, 650000000},
        {5 * kGiB, 1, static_cast<int64_t>(5 * kGiB)},
    };
    for (const Case& c : cases) {
        const BarScale scale = ui::ByteCopyScale(c.size);
        EXPECT_EQ(scale.stride, c.perStep) << c.size;
        EXPECT_EQ(scale.range, c.range) << c.size;
        ProgressMeter meter(nullptr, scale, c.size);
        meter.advance(c.size + 12345);
        EXPECT_EQ(meter.position(), c.range) << c.size;
    }
}

// The item in hand and the files left are shown at most once per interval of the meter's clock;
// an item passed over is shown while it is worked on once the interval is over.
TEST(ProgressMeter, ItemsAreShownAtMostOncePerInterval) {
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{1h};
    testsupport::RecordingProgress window;
    ProgressMeter meter(&window, ui::AddScale(4000), 4000, 4, {}, [&now] { return now; });

    meter.takeUp("/a");
    now += 49ms;
    meter.takeUp("/b");
    meter.advance(100);
    EXPECT_EQ(window.textHistory().at(ids::kFile), (std::vector<std::string>{"/a"}));
    now += 1ms;
    meter.advance(100);
    meter.giveBack(); // "/b" was skipped
    now += 50ms;
    meter.takeUp("/c");
    EXPECT_EQ(window.textHistory().at(ids::kFile), (std::vector<std::string>{"/a", "/b", "/c"}));
    EXPECT_EQ(window.textHistory().at(ids::kFilesLeft), (std::vector<std::string>{"3", "2", "2"}));
    EXPECT_EQ(window.icons(), (std::vector<std::string>{"/a", "/b", "/c"}));
    EXPECT_EQ(window.text(ids::kDataLeft), "3800 Bytes. [3.71 KB]");

    meter.finish();
    EXPECT_EQ(window.position(), 65000);
    EXPECT_EQ(window.text(ids::kDataLeft), "0 bytes.");
    EXPECT_EQ(window.text(ids::kFilesLeft), "2");
}

// With no work an add's window is left alone; a window that shows files anyway (a check of empty
// files) names every one, under its own text.
TEST(ProgressMeter, NoWorkAndEveryItemShown) {
    testsupport::RecordingProgress quiet;
    ProgressMeter add(&quiet, ui::AddScale(0), 0, 2);
    add.takeUp("/a");
    add.advance(0);
    add.finish();
    EXPECT_TRUE(quiet.textHistory().empty());
    EXPECT_TRUE(quiet.positions().empty());

    testsupport::RecordingProgress window;
    ProgressMeter check(&window, ui::RecordedTotalScale(0), 0, 2,
                        {.itemId = ids::kCheckFile,
                         .itemInterval = std::chrono::milliseconds(0),
                         .dataUnit = " bytes.",
                         .quietWithoutWork = false});
    check.takeUp("/x/a", "a");
    check.takeUp("/x/b", "b");
    EXPECT_EQ(window.textHistory().at(ids::kCheckFile), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(window.text(ids::kFilesLeft), "0");
}

// A meter given a bar's control id moves that bar only, from counts: no division by zero for an
// empty list, and a full bar however many lines the list holds.
TEST(ProgressMeter, MovesTheBarItIsGiven) {
    constexpr int kSectionBar = 1005;
    for (const uint64_t lines : {0ull, 3ull, 1000000ull}) {
        testsupport::RecordingProgress window;
        ui::BarScale scale;
        scale.barId = kSectionBar;
        ProgressMeter meter(&window, scale, lines, 0, {.quietWithoutWork = false});
        meter.advanceTo(lines / 3);
        meter.fill();
        EXPECT_TRUE(window.positions().empty()) << lines;
        const std::vector<int64_t>& moves = window.barPositions().at(kSectionBar);
        EXPECT_EQ(moves.front(), lines == 0 ? 65000 : 21666) << lines;
        EXPECT_EQ(window.barPosition(kSectionBar), 65000) << lines;
    }
}

} // namespace
