/*
 * Checks the text that the number formatters produce and the numbers that the leading-number
 * scanners read back, using fixed inputs and exact expected results. One test repeats some of
 * these checks under a German locale, which it sets for the whole process and then puts back. The
 * last test runs a table of counts and units through the timer conversion, at and around its upper
 * limit.
 */
#include "platform/FileTime.h"
#include "platform/Numbers.h"

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

using namespace platform;

TEST(Numbers, SizeFieldIsTwelveCharactersRightAligned) {
    EXPECT_EQ(FormatSizeField(0), "           0");
    EXPECT_EQ(FormatSizeField(1234), "        1234");
    // 5 x 2^30 is past 32 bits and has ten digits, so two spaces fill the twelve characters.
    EXPECT_EQ(FormatSizeField(5ULL << 30), "  5368709120");
    EXPECT_EQ(FormatSizeField(1234).size(), 12u);
    // Grows only when the number needs the room.
    EXPECT_EQ(FormatSizeField(123456789012345ULL), "123456789012345");
}

TEST(Numbers, FixedAndWholeBytes) {
    EXPECT_EQ(FormatFixed(1040, 2), "1040.00");
    EXPECT_EQ(FormatFixed(1.5, 2), "1.50");
    EXPECT_EQ(FormatWholeBytes(1040), "1040");
    EXPECT_EQ(FormatUnsigned(4294967295ULL), "4294967295");
    EXPECT_EQ(FormatInteger(-7), "-7");
    EXPECT_EQ(CutAtLastDot("a.b.c"), "a.b");
    EXPECT_EQ(CutAtLastDot("abc"), "abc");
}

TEST(Numbers, LeadingNumberScan) {
    EXPECT_EQ(ScanLeadingInteger("7x"), 7);
    EXPECT_EQ(ScanLeadingInteger("  -12 "), -12);
    EXPECT_EQ(ScanLeadingInteger("+3"), 3);
    EXPECT_FALSE(ScanLeadingInteger("abc"));
    EXPECT_FALSE(ScanLeadingInteger(""));
    EXPECT_DOUBLE_EQ(*ScanLeadingDouble("  112.00"), 112.0);
    EXPECT_DOUBLE_EQ(*ScanLeadingDouble("        1234"), 1234.0);
    // The double scanner's result is dereferenced above, so this checks that there is no number at
    // all, not that it is zero.
    EXPECT_FALSE(ScanLeadingDouble("x1"));
}

// Every formatter must give the same text whatever the user's locale.
TEST(Numbers, NoOutputDependsOnTheLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is not installed (scripts/install-deps.sh generates it)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale did not take effect, so this test proves nothing";

    EXPECT_EQ(FormatFixed(1040, 2), "1040.00");
    EXPECT_EQ(FormatSizeField(1234), "        1234");
    EXPECT_EQ(FormatWholeBytes(2048.0), "2048");
    EXPECT_DOUBLE_EQ(*ScanLeadingDouble("112.50"), 112.5);
    // 0x80000000 is 2^31; the expected text is that bit pattern read as a signed 32-bit value.
    EXPECT_EQ(FormatFileTimeHalf(0x80000000u), "-2147483648");
    EXPECT_EQ(FormatUnsigned(1234567), "1234567");
    std::setlocale(LC_ALL, "C");
}

TEST(Numbers, TimerIntervalsNeverOverflow) {
    struct Case {
        int64_t count, unitMs;
        int interval;
    };
    // The limit is INT32_MAX, 2147483647: 35791 minutes stay 23647 ms below it, while 35792
    // minutes make 2147520000 and are held at it. Negative counts give 0.
    const Case cases[] = {
        {5, 1000, 5000},
        {35791, 60000, 2147460000},    // minutes just inside what a timer takes
        {35792, 60000, INT32_MAX},     // one more minute
        {2147484, 1000, INT32_MAX},    // seconds whose milliseconds pass 32 bits
        {INT64_MAX, 60000, INT32_MAX}, // no 64-bit overflow either
        {0, 1000, 0},
        {-3, 1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::TimerInterval(c.count, c.unitMs), c.interval)
            << c.count << " x " << c.unitMs;
}
