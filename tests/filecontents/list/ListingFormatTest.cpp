/*
 * Checks the texts of the info bars, the size column, the digest heading and the window title as
 * plain calls from value to text, without a window or a database.
 */
#include "filecontents/list/ListingFormat.h"

#include <gtest/gtest.h>

namespace {

using namespace filecontents;

TEST(ListingFormatTest, InfoBarTexts) {
    EXPECT_EQ(EntryCountText(0), "Database contains 0 Files");
    EXPECT_EQ(EntryCountText(1), "Database contains 1 File");
    EXPECT_EQ(EntryCountText(2), "Database contains 2 Files");
    EXPECT_EQ(TotalSizeText(0), "Total size of files: 0 Bytes");
    EXPECT_EQ(TotalSizeText(1023), "Total size of files: 1023 Bytes");
    // The total turns to KB at 1024 itself, while the size column below still shows 1024 plain.
    EXPECT_EQ(TotalSizeText(1024), "Total size of files: 1.00 KB");
    EXPECT_EQ(TotalSizeText(1048576 * 1.5), "Total size of files: 1.50 MB");
    EXPECT_EQ(TotalSizeText(5.0 * 1073741824), "Total size of files: 5.00 GB");
}

TEST(ListingFormatTest, SizeColumn) {
    // The bracket starts at 1025 bytes, but MB starts at exactly 1048576. 900000001 / 1048576
    // gives 858.3.
    const struct {
        uint64_t size;
        const char* text;
    } cases[] = {
        {0, "0"},
        {10, "10"},
        {1024, "1024"},
        {1025, "1025 [1.0 KB]"},
        {1048576, "1048576 [1.0 MB]"},
        {1048577, "1048577 [1.0 MB]"},
        {900000001, "900000001 [858.3 MB]"},
        {5ULL << 30, "5368709120 [5.0 GB]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeColumnText(c.size), c.text);
}

TEST(ListingFormatTest, HeadersAndTitles) {
    EXPECT_EQ(DigestHeader('0'), "Digest value [MD5]");
    EXPECT_EQ(DigestHeader('3'), "Digest value [sha512]");
    // A character that names no digest falls back to SHA1.
    EXPECT_EQ(DigestHeader('x'), "Digest value [SHA1]");
    EXPECT_EQ(DigestLengthOfDigit('2'), 64u);
    EXPECT_EQ(WindowTitle("/DB/stock", false), "Darirudizi   - Database: /DB/stock");
    // The copy's title has two spaces before the dash, the database's own has three.
    EXPECT_EQ(WindowTitle("/DB/stock~", true), "Darirudizi  - Database: /DB/stock~");
    EXPECT_EQ(WindowTitle("", false), "Darirudizi  ");
}

} // namespace
