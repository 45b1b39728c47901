/*
 * Checks the boundaries at which sizes and counts move to another gauge level or picture number,
 * mostly by pairing a limit with its neighbour.
 */
#include "windows/PictureNumbers.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

TEST(PictureNumbersTest, Gauges) {
    // A size limit belongs to the lower level: 10 stays at 1, 11 moves to 2.
    const std::pair<double, int> levels[] = {{0, 0},     {1, 1},       {10, 1},       {11, 2},
                                             {1024, 11}, {1025, 13},   {1048576, 23}, {1048577, 25},
                                             {8e8, 34},  {8e8 + 1, 35}};
    for (const auto& [total, level] : levels)
        EXPECT_EQ(SizeGaugeLevel(total), level) << total;
    // Counts step at the limit itself: 99 is still level 1, 100 already 2.
    EXPECT_EQ(CountGaugeLevel(0), 0);
    EXPECT_EQ(CountGaugeLevel(99), 1);
    EXPECT_EQ(CountGaugeLevel(100), 2);
    EXPECT_EQ(CountGaugeLevel(9999), 3);
    EXPECT_EQ(CountGaugeLevel(10000), 4);
}

TEST(PictureNumbersTest, SizePicture) {
    const struct {
        uint64_t size;
        int image;
    } cases[] = {
        {0, images::kWarning}, {10, 15},      {1024, 4},       {1025, 25},
        {1048576, 36},         {1048577, 37}, {900000001, 48}, {5ULL << 30, 48},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeImage(c.size, false), c.image) << c.size;
    EXPECT_EQ(SizeImage(0, true), images::kWarningInverted);
}

} // namespace
