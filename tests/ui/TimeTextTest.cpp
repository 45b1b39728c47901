/*
 * Checks that file times get a text only from the first second of 1980 on, with day and month
 * unpadded.
 */
#include "ui/TimeText.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

TEST(TimeTextTest, TimesBefore1980AreIndeterminate) {
    // The expected texts are in UTC; tzset makes the C library take up the changed TZ.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_FALSE(ui::TimeText(platform::FileTime{}));
    EXPECT_FALSE(ui::TimeText(platform::FileTimeFromUnix(315532799, 0))); // 31.12.1979 23:59:59
    EXPECT_EQ(ui::TimeText(platform::FileTimeFromUnix(315532800, 0)).value_or(""),
              "00:00:00   1.1.1980");
    EXPECT_EQ(ui::TimeText(platform::FileTimeFromUnix(1700000000, 0)).value_or(""),
              "22:13:20   14.11.2023");
}

} // namespace
