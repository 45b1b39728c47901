#pragma once

#include <cstdint>
#include <string>

namespace session {
class Settings;
}

// The pages of a list: the file-contents list and every report view show their rows a page at a
// time, the page size taken from the settings.

// Rows per page of a list: below 1 (or unreadable) counts as 5000.
int64_t RowsPerPage(session::Settings& settings);
// Entries / rows + 1: a count that is a multiple of the rows per page has an empty last page.
int64_t PageCount(int64_t entries, int64_t rowsPerPage);
// The rows that page (1-based) holds, never below 0.
int64_t RowsOnPage(int64_t entries, int64_t rowsPerPage, int64_t page);
// "Page: P of N".
std::string PageText(int64_t page, int64_t pageCount);
