/*
 * Splits a count of entries into pages numbered from 1, using integer division.
 */
#include "windows/ListPaging.h"

#include "platform/Numbers.h"
#include "session/Settings.h"

int64_t RowsPerPage(session::Settings& settings) {
    return settings.number(session::Setting::RowsPerPage, session::kListedRowsRange);
}

// rowsPerPage must not be 0. No entries still give one page.
int64_t PageCount(int64_t entries, int64_t rowsPerPage) {
    return entries / rowsPerPage + 1;
}

// For 12000 entries at 5000 a page, page 3 has 10000 before it and holds 2000; page 4 holds 0.
int64_t RowsOnPage(int64_t entries, int64_t rowsPerPage, int64_t page) {
    const int64_t before = (page - 1) * rowsPerPage;
    const int64_t left = entries - before;
    if (left <= 0)
        return 0;
    return left < rowsPerPage ? left : rowsPerPage;
}

std::string PageText(int64_t page, int64_t pageCount) {
    return "Page: " + platform::FormatInteger(page) + " of " + platform::FormatInteger(pageCount);
}
