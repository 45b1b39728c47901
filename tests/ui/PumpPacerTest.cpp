#include "ui/PumpPacer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

using namespace std::chrono_literals;

// The first report pumps; later ones pump only once the interval has passed since the last pump
// began, however often they come.
TEST(PumpPacer, PumpsFirstThenAtMostOncePerInterval) {
    std::chrono::steady_clock::time_point now{1h};
    ui::PumpPacer pacer(50ms, [&] { return now; });
    std::vector<std::chrono::milliseconds> pumpedAt;
    const auto start = now;
    const auto pump = [&] {
        pumpedAt.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(now - start));
    };
    for (int ms = 0; ms <= 200; ms += 10) {
        now = start + std::chrono::milliseconds(ms);
        pacer.pumpIfDue(pump);
    }
    EXPECT_EQ(pumpedAt, (std::vector<std::chrono::milliseconds>{0ms, 50ms, 100ms, 150ms, 200ms}));

    // A pump that itself takes longer than the interval lets the next report pump at once.
    ui::PumpPacer slow(50ms, [&] { return now; });
    int pumps = 0;
    now = start;
    slow.pumpIfDue([&] {
        ++pumps;
        now += 80ms;
    });
    slow.pumpIfDue([&] { ++pumps; });
    EXPECT_EQ(pumps, 2);

    ui::PumpPacer none(50ms, [&] { return now; });
    none.pumpIfDue({}); // no pump given: nothing to call, and nothing breaks
    EXPECT_TRUE(none.due());
}
