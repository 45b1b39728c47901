#pragma once

#include "platform/FileTime.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace session {
class Settings;
}

// How the list of a file-contents database shows its figures: info-bar texts, gauge levels, pages,
// the size column and its picture, and times.
namespace database {

// Rows per page of the list: below 1 (or unreadable) counts as 5000.
int64_t RowsPerPage(session::Settings& settings);

// "Database contains N File" (exactly one) or "... Files".
std::string EntryCountText(int64_t count);
// "Total size of files: " + the total in Bytes, KB, MB or GB.
std::string TotalSizeText(double total);
// The size gauge level, 0 .. 35 (12 and 24 unused).
int SizeGaugeLevel(double total);
// The entry-count gauge level: 0 empty, 1 below 100, 2 below 1000, 3 below 10000, 4 from 10000.
int CountGaugeLevel(int64_t count);

// Entries / rows + 1: a count that is a multiple of the rows per page has an empty last page.
int64_t PageCount(int64_t entries, int64_t rowsPerPage);
// The rows that page (1-based) holds, never below 0.
int64_t RowsOnPage(int64_t entries, int64_t rowsPerPage, int64_t page);
// "Page: P of N".
std::string PageText(int64_t page, int64_t pageCount);

// The size column: the number, with " [x.y KB]", " [x.y MB]" or " [x.y GB]" above 1024 bytes.
std::string SizeColumnText(uint64_t size);

// Positions of the small pictures the list shows (the image list of the list view).
namespace images {
inline constexpr int kFolder = 0;
inline constexpr int kFolderInverted = 2;
inline constexpr int kDocument = 3;
inline constexpr int kWarning = 22;
inline constexpr int kWarningInverted = 23;
inline constexpr int kRootFolder = 24;
inline constexpr int kHeaderFolder = 52; // the folder of a report view's column headers
inline constexpr int kFirstFileIcon = 56;
} // namespace images
// The size picture: a red, green or blue cylinder by band, or the warning for an empty file.
int SizeImage(uint64_t size, bool inverted);

// A moment as calendar fields in local time, to the whole second.
struct LocalTimeFields {
    int year = 0;
    int month = 0; // 1 to 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const LocalTimeFields&) const = default;
};
// The local calendar fields of a file time, milliseconds dropped; empty for 0 ("Indeterminate") or
// a time the system cannot convert. What the list shows and what the time criteria test.
std::optional<LocalTimeFields> LocalFields(platform::FileTime time);

// "hh:mm:ss   d.m.yyyy" in local time; empty for a time before firstYear ("Indeterminate").
std::optional<std::string> TimeText(platform::FileTime time, int firstYear = 1980);
inline constexpr const char* kIndeterminate = "Indeterminate";

// "Digest value [MD5]", "[SHA1]", "[SHA256]" or "[sha512]" by the digest digit ("[SHA1]" for
// anything else).
std::string DigestHeader(char digit);
// The hex length a digit stands for: 32, 40, 64 or 128 (40 for anything else).
size_t DigestLengthOfDigit(char digit);

// The main window's title: "Darirudizi  " and, with a path, " - Database: " and the path; one blank
// fewer after the name once the backup copy or a restore changed the path.
std::string WindowTitle(const std::string& path, bool afterFallBack);

} // namespace database
