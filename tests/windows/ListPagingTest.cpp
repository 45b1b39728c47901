/*
 * Pins how a stored rows-per-page setting becomes a page size, with 5000 as the fallback, and how
 * that size splits a row count into pages numbered from 1.
 */
#include "windows/ListPaging.h"

#include "support/MemorySettings.h"

#include <gtest/gtest.h>

namespace {

TEST(ListPagingTest, PagesOfFiveThousandRows) {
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

    // These counts fit whole-number rows / size + 1: 0 gives 1, while 5000 and 5001 both give 2.
    EXPECT_EQ(PageCount(0, 5000), 1);
    EXPECT_EQ(PageCount(5000, 5000), 2); // the second page is empty
    EXPECT_EQ(RowsOnPage(5000, 5000, 1), 5000);
    EXPECT_EQ(RowsOnPage(5000, 5000, 2), 0);
    EXPECT_EQ(PageCount(5001, 5000), 2);
    EXPECT_EQ(RowsOnPage(5001, 5000, 2), 1);
    EXPECT_EQ(RowsOnPage(10, 5000, 3), 0); // a page past the end after removals
    EXPECT_EQ(PageText(1, 2), "Page: 1 of 2");
}

} // namespace
