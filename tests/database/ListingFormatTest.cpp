/*
 * Holds the database listing's texts, gauge levels, page sums and picture numbers to exact values.
 * The functions under test take plain values or a settings object and return their result
 * directly, so no window is needed. Many inputs stand in pairs on the two sides of a boundary,
 * since an off-by-one there would otherwise go unnoticed.
 */
#include "database/ListingFormat.h"

#include "support/MemorySettings.h"

#include <gtest/gtest.h>

namespace {

using namespace database;

TEST(ListingFormatTest, InfoBarTextsAndGauges) {
    EXPECT_EQ(EntryCountText(0), "Database contains 0 Files");
    EXPECT_EQ(EntryCountText(1), "Database contains 1 File");
    EXPECT_EQ(EntryCountText(2), "Database contains 2 Files");
    EXPECT_EQ(TotalSizeText(0), "Total size of files: 0 Bytes");
    EXPECT_EQ(TotalSizeText(1023), "Total size of files: 1023 Bytes");
    EXPECT_EQ(TotalSizeText(1024), "Total size of files: 1.00 KB");
    EXPECT_EQ(TotalSizeText(1048576 * 1.5), "Total size of files: 1.50 MB");
    EXPECT_EQ(TotalSizeText(5.0 * 1073741824), "Total size of files: 5.00 GB");

    // Each boundary value still belongs to the lower level: 10 gives 1 and 11 gives 2, while 1025
    // goes from 11 straight to 13. The totals are doubles, and 8e8 + 1 is exact in one, so the
    // last pair does test its boundary.
    const std::pair<double, int> levels[] = {{0, 0},     {1, 1},       {10, 1},       {11, 2},
                                             {1024, 11}, {1025, 13},   {1048576, 23}, {1048577, 25},
                                             {8e8, 34},  {8e8 + 1, 35}};
    for (const auto& [total, level] : levels)
        EXPECT_EQ(SizeGaugeLevel(total), level) << total;
    EXPECT_EQ(CountGaugeLevel(0), 0);
    EXPECT_EQ(CountGaugeLevel(99), 1);
    EXPECT_EQ(CountGaugeLevel(100), 2);
    EXPECT_EQ(CountGaugeLevel(9999), 3);
    EXPECT_EQ(CountGaugeLevel(10000), 4);
}

TEST(ListingFormatTest, PagesOfFiveThousandRows) {
    using session::Setting;
    const auto rowsFrom = [](const char* stored) {
        testsupport::MemorySettings settings{{Setting::RowsPerPage, stored}};
        return RowsPerPage(settings);
    };
    EXPECT_EQ(rowsFrom("0"), 5000);
    EXPECT_EQ(rowsFrom("junk"), 5000);
    testsupport::MemorySettings unreadable;
    EXPECT_EQ(RowsPerPage(unreadable), 5000);
    EXPECT_EQ(rowsFrom("250"), 250);

    // The count is the number of full pages plus one: 0 / 5000 + 1 = 1, and both 5000 and 5001
    // rows give 1 + 1 = 2.
    EXPECT_EQ(PageCount(0, 5000), 1);
    EXPECT_EQ(PageCount(5000, 5000), 2); // the second page is empty
    EXPECT_EQ(RowsOnPage(5000, 5000, 1), 5000);
    EXPECT_EQ(RowsOnPage(5000, 5000, 2), 0);
    EXPECT_EQ(PageCount(5001, 5000), 2);
    EXPECT_EQ(RowsOnPage(5001, 5000, 2), 1);
    EXPECT_EQ(RowsOnPage(10, 5000, 3), 0); // a page past the end after removals
    EXPECT_EQ(PageText(1, 2), "Page: 1 of 2");
}

TEST(ListingFormatTest, SizeColumnAndPicture) {
    // The bracketed figure appears only above 1024 bytes: 1025 / 1024 rounds to 1.0 KB, and
    // 900000001 / 1048576 to 858.3 MB.
    const struct {
        uint64_t size;
        const char* text;
        int image;
    } cases[] = {
        {0, "0", images::kWarning},
        {10, "10", 15},
        {1024, "1024", 4},
        {1025, "1025 [1.0 KB]", 25},
        {1048576, "1048576 [1.0 MB]", 36},
        {1048577, "1048577 [1.0 MB]", 37},
        {900000001, "900000001 [858.3 MB]", 48},
        {5ULL << 30, "5368709120 [5.0 GB]", 48},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SizeColumnText(c.size), c.text);
        EXPECT_EQ(SizeImage(c.size, false), c.image) << c.size;
    }
    EXPECT_EQ(SizeImage(0, true), images::kWarningInverted);
}

TEST(ListingFormatTest, TimesBefore1980AreIndeterminate) {
    // The expected times are in UTC, so the zone is fixed first. It stays set for whatever runs
    // later in this process.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_FALSE(TimeText(platform::FileTime{}));
    EXPECT_FALSE(TimeText(platform::FileTimeFromUnix(315532799, 0))); // 31.12.1979 23:59:59
    EXPECT_EQ(TimeText(platform::FileTimeFromUnix(315532800, 0)).value_or(""),
              "00:00:00   1.1.1980");
    EXPECT_EQ(TimeText(platform::FileTimeFromUnix(1700000000, 0)).value_or(""),
              "22:13:20   14.11.2023");
}

TEST(ListingFormatTest, HeadersAndTitles) {
    EXPECT_EQ(DigestHeader('0'), "Digest value [MD5]");
    EXPECT_EQ(DigestHeader('3'), "Digest value [sha512]");
    EXPECT_EQ(DigestHeader('x'), "Digest value [SHA1]");
    // 64 hex digits at 4 bits each make a 256-bit digest.
    EXPECT_EQ(DigestLengthOfDigit('2'), 64u);
    EXPECT_EQ(WindowTitle("/DB/stock", false), "Darirudizi   - Database: /DB/stock");
    EXPECT_EQ(WindowTitle("/DB/stock~", true), "Darirudizi  - Database: /DB/stock~");
    EXPECT_EQ(WindowTitle("", false), "Darirudizi  ");
}

} // namespace
