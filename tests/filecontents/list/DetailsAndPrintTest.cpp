/*
 * Tests the texts shown for a database's details and the printed form of a listing. One test
 * writes an index and two databases through an Installation and compares what ReadDatabaseDetails
 * returns with exact strings. The print tests go from a single detail line, built from a stored
 * entry line, up to whole pages, which are checked for order, height and unsplit entries. Entry
 * and LocalTime supply the input, so a change to the stored line format or to the time format
 * shows up here as a text mismatch.
 */
#include "filecontents/list/DatabaseDetails.h"
#include "filecontents/list/FileContentsEntry.h"
#include "filecontents/list/FileContentsListing.h"
#include "filecontents/list/PrintListing.h"
#include "platform/FileTime.h"
#include "platform/RecordText.h"
#include "support/Installation.h"

#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>

using testsupport::Installation;

namespace {

std::string Entry(const std::string& path, uint64_t size, platform::FileTime modified = {}) {
    filecontents::FileContentsEntry entry;
    entry.path = path;
    entry.digest = std::string(32, 'a');
    entry.size = size;
    // A time whose value is zero counts as not given and is replaced by a fixed one, so a test
    // cannot ask for a zero modified time through this helper.
    entry.modified = modified.value ? modified : platform::FileTimeFromUnix(1700000000, 0);
    entry.created = entry.modified;
    return filecontents::FormatEntryLine(entry) + "\r\n";
}

// Takes a local clock reading with the year and month as people write them; tm counts years from
// 1900 and months from 0. Because mktime works in the local zone, the expected clock texts do not
// depend on where the test runs.
platform::FileTime LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime decide whether daylight saving applies on that date; 0 would
    // shift summer times by an hour in zones that have it.
    tm.tm_isdst = -1;
    return platform::FileTimeFromUnix(std::mktime(&tm), 0);
}

TEST(DatabaseDetailsTest, ShowsTheDatabasesOwnRecordAndTotals) {
    Installation inst;
    const std::string data = inst.databasePath("Data"), data2 = inst.databasePath("Data2");
    const platform::FileTime checked = LocalTime(2031, 7, 4, 9, 5, 3);
    const std::string kSeal = "feedface0123456789abcdeffeedface";
    // The wanted record stands second, behind that of a database with a similar name, so the seal
    // and the time must come from the matching record and not simply from the first. The time is
    // stored as two fields, high half before low half.
    inst.writeIndex(Installation::Record(data2 + "*0", "8") +
                    platform::JoinFieldsTerminated({data + "*0", "7", "30000000", "-1000", kSeal,
                                                    platform::FormatFileTimeHalf(checked.high()),
                                                    platform::FormatFileTimeHalf(checked.low())}) +
                    "\r\n");
    inst.writeDatabase(data,
                       Entry(inst.databasePath("a"), 1000) + Entry(inst.databasePath("b"), 536));
    inst.writeDatabase(data2, "");

    const filecontents::DatabaseDetailsTexts details =
        filecontents::ReadDatabaseDetails({data, data}, inst.store());
    EXPECT_EQ(details.digestValue, kSeal);
    EXPECT_EQ(details.lastChecked, "09:05:03   4.7.2031");
    EXPECT_EQ(details.fileCount, "2");
    // 1000 + 536 = 1536 bytes, and 1536 / 1024 = 1.50.
    EXPECT_EQ(details.totalSize, "1536 bytes. [1.50 KB]");
    EXPECT_EQ(details.pathLines[0], data);
    EXPECT_FALSE(details.created.empty());
    EXPECT_FALSE(details.modified.empty());
    EXPECT_TRUE(inst.prompter.texts().empty());

    const auto empty = filecontents::ReadDatabaseDetails({data2, data2}, inst.store());
    EXPECT_EQ(empty.lastChecked, "Unchecked");
    EXPECT_EQ(empty.fileCount, "0");
    EXPECT_EQ(empty.totalSize, "0 bytes.");
    EXPECT_EQ(empty.digestValue, "d41d8cd98f00b204e9800998ecf8427e");
}

// A line holds 92 characters: the 93rd of p93 opens the second line, and the 185th of p185 opens
// the third, after 2 * 92 = 184.
TEST(DatabaseDetailsTest, LongPathsRunOverThreeLines) {
    const std::string p93(93, 'x'), p185 = std::string(184, 'y') + "z";
    EXPECT_EQ(filecontents::DetailsPathLines(p93)[1], "x");
    EXPECT_EQ(filecontents::DetailsPathLines(p185)[2], "z");
    EXPECT_EQ(filecontents::DetailsPathLines("short")[1], "");
}

TEST(PrintListingTest, DetailLineShowsSizeBracketAndTime) {
    const std::string line2048 = Entry("/a", 2048, LocalTime(2024, 3, 9, 14, 7, 0));
    EXPECT_EQ(filecontents::PrintDetailText(line2048, '0'),
              std::string(32, 'a') + "  2048Bytes [2.0KB]  Modified: 14:07:00  9.3.2024");
    // The digest takes the first 32 characters, so the size text starts at offset 32. Exactly 1024
    // bytes gets no bracket, while 2048 above does.
    EXPECT_EQ(filecontents::PrintDetailText(Entry("/a", 1024), '0').substr(32, 11), "  1024Bytes");
    EXPECT_NE(filecontents::PrintDetailText(Entry("/a", 1024), '0').find("Bytes  Modified"),
              std::string::npos);
    // A time 400 days before 1970 is printed as a word instead of a date.
    EXPECT_NE(filecontents::PrintDetailText(
                  Entry("/a", 1, platform::FileTimeFromUnix(-86400 * 400, 0)), '0')
                  .find("Modified: Indeterminate"),
              std::string::npos);
}

TEST(PrintListingTest, EveryEntryIsPrintedWholeOnOnePage) {
    filecontents::PrintListing listing;
    listing.title = "Darirudizi Database: /db/stock";
    listing.lastChecked = "Last checked: Unchecked";
    for (int i = 0; i < 300; ++i) {
        // Some paths run over several lines.
        const std::string path = "/files/" + std::string(static_cast<size_t>(i % 7) * 60, 'p') +
                                 "/file" + std::to_string(i);
        listing.entries.push_back({path, std::string(32, 'd') + "  1Bytes  Modified: x"});
    }
    listing.contains = "Contains: 300 Files";
    // A page of 3000 with lines of 40 has room for at most 75 lines. The 300 entries need at least
    // two lines each, one for the path and one for the detail, so the listing must run over
    // several pages.
    const filecontents::PrintMetrics metrics{10, 40, 800, 3000}; // 80 characters a line
    const std::vector<filecontents::PrintPage> pages =
        filecontents::LayoutListing(listing, metrics);
    ASSERT_GT(pages.size(), 1u);

    // The lines of each entry, in order: walking the pages must meet every entry once and whole.
    size_t next = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        ASSERT_FALSE(pages[p].empty());
        EXPECT_EQ(pages[p].front().text, "Page " + std::to_string(p + 1));
        // The rule closes the page header. The walk below takes whatever follows it for entry
        // lines, so the title and the totals may not stand after it.
        auto item = std::find_if(pages[p].begin(), pages[p].end(),
                                 [](const filecontents::PrintItem& i) { return i.rule; });
        ASSERT_NE(item, pages[p].end());
        ++item;
        for (const filecontents::PrintItem& i : pages[p])
            EXPECT_LE(i.y + metrics.lineHeight, metrics.pageHeight) << i.text;
        while (item != pages[p].end()) {
            // Stops the test before an index past the last entry if a page holds more lines than
            // the entries account for.
            ASSERT_LT(next, listing.entries.size());
            std::vector<std::string> lines = filecontents::WrapText(listing.entries[next].path, 80);
            for (const std::string& line : filecontents::WrapText(listing.entries[next].detail, 80))
                lines.push_back(line);
            for (const std::string& line : lines) {
                // Running out of items here means the page ended inside an entry.
                ASSERT_NE(item, pages[p].end()) << "entry " << next << " split";
                EXPECT_EQ(item->text, line);
                ++item;
            }
            ++next;
        }
    }
    // The loop alone would also pass if the last entries were left out; this count catches that.
    EXPECT_EQ(next, listing.entries.size());
    // An empty listing prints one page with the header only.
    listing.entries.clear();
    EXPECT_EQ(filecontents::LayoutListing(listing, metrics).size(), 1u);
}

} // namespace
