/*
 * Turns counts, sizes, times and digest digits into the texts, gauge levels and image numbers that
 * a listing shows. Sizes are placed by looking them up in tables of upper bounds, one table each
 * for bytes, kilobytes and megabytes, and the position found is added to or taken from a base
 * number. The functions keep no state; RowsPerPage alone reads the settings.
 */
#include "database/ListingFormat.h"

#include "platform/Numbers.h"
#include "session/Settings.h"
#include "ui/ByteUnits.h"

#include <array>
#include <ctime>

namespace database {

namespace {

// The index of the first bound that holds value (each bound included), or bounds.size().
template <size_t N> size_t BandOf(double value, const std::array<double, N>& bounds) {
    // The first match wins, so the bounds must ascend. In kTotalBytesBands 50 gives 1 and 51 gives
    // 2.
    for (size_t i = 0; i < N; ++i) {
        if (value <= bounds[i])
            return i;
    }
    return N;
}

constexpr std::array<double, 11> kTotalBytesBands{10,  50,  100, 200, 300, 400,
                                                  500, 600, 700, 800, 1024};
constexpr std::array<double, 11> kTotalKiloBands{10000,  50000,  100000, 200000, 300000, 400000,
                                                 500000, 600000, 700000, 800000, 1048576};
// A total above the last bound here gets the index past the end, 10, which serves as a band of its
// own.
constexpr std::array<double, 10> kTotalMegaBands{1e7, 5e7, 1e8, 2e8, 3e8, 4e8, 5e8, 6e8, 7e8, 8e8};

constexpr std::array<double, 12> kFileBytesBands{10,  50,  100, 200, 300, 400,
                                                 500, 600, 700, 800, 900, 1024};
constexpr std::array<double, 12> kFileKiloBands{10000,  50000,  100000, 200000, 300000, 400000,
                                                500000, 600000, 700000, 800000, 900000, 1048576};
constexpr std::array<double, 11> kFileMegaBands{1e7, 5e7, 1e8, 2e8, 3e8, 4e8,
                                                5e8, 6e8, 7e8, 8e8, 9e8};

// Holds for 0 to 99: 7 gives "07". From 100 on the first character would no longer be a digit.
std::string TwoDigits(int value) {
    return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

} // namespace

int64_t RowsPerPage(session::Settings& settings) {
    return settings.number(session::Setting::RowsPerPage, session::kListedRowsRange);
}

std::string EntryCountText(int64_t count) {
    return "Database contains " + platform::FormatInteger(count) +
           (count == 1 ? " File" : " Files");
}

// An empty unit text means that no larger unit applies, and the total is then written in whole
// bytes.
std::string TotalSizeText(double total) {
    const std::string inUnits = ui::ByteUnitText(total, 2, ui::UnitEdges::From);
    return "Total size of files: " +
           (inUnits.empty() ? platform::FormatWholeBytes(total) + " Bytes" : inUnits);
}

// The levels run from 1 to 11 for bytes, 13 to 23 for kilobytes and 25 to 35 for megabytes; 12 and
// 24 are not returned. So 1024 gives 1 + 10 = 11, 1025 gives 13, and 900,000,000 gives 25 + 10 =
// 35. A changed number of bounds shifts these ranges, which must still match the pictures.
int SizeGaugeLevel(double total) {
    if (total <= 0)
        return 0;
    if (total <= kTotalBytesBands.back())
        return 1 + static_cast<int>(BandOf(total, kTotalBytesBands));
    if (total <= kTotalKiloBands.back())
        return 13 + static_cast<int>(BandOf(total, kTotalKiloBands));
    return 25 + static_cast<int>(BandOf(total, kTotalMegaBands));
}

// Each level covers one power of ten: 99 gives 1, 100 gives 2, 9999 gives 3, and 10000 or more
// gives 4.
int CountGaugeLevel(int64_t count) {
    if (count <= 0)
        return 0;
    if (count < 100)
        return 1;
    if (count < 1000)
        return 2;
    if (count < 10000)
        return 3;
    return 4;
}

// The added page makes the result at least 1, so an empty database still has a page to show.
// rowsPerPage must not be 0.
int64_t PageCount(int64_t entries, int64_t rowsPerPage) {
    return entries / rowsPerPage + 1;
}

// Page 3 of 250 entries by 100 rows has 200 before it and so 50 rows. A page that starts at or
// past the end has 0.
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

std::string SizeColumnText(uint64_t size) {
    return platform::FormatUnsigned(size) +
           ui::SizeBracket(static_cast<double>(size), 1, ui::UnitEdges::AboveKilo);
}

// Byte sizes count downwards, from 15 for up to 10 bytes to 4 for 1024; above that the numbers
// rise, 25 to 36 for kilobytes and 37 to 48 for megabytes. inverted matters only for an empty
// file, which gets a warning image.
int SizeImage(uint64_t size, bool inverted) {
    if (size == 0)
        return inverted ? images::kWarningInverted : images::kWarning;
    const double value = static_cast<double>(size);
    if (value <= kFileBytesBands.back())
        return 15 - static_cast<int>(BandOf(value, kFileBytesBands)); // tallest red at 4
    if (value <= kFileKiloBands.back())
        return 25 + static_cast<int>(BandOf(value, kFileKiloBands));
    return 37 + static_cast<int>(BandOf(value, kFileMegaBands));
}

// A zero time counts as no time at all. The result follows the machine's time zone, and the part
// below a second is dropped.
std::optional<LocalTimeFields> LocalFields(platform::FileTime time) {
    if (time.value == 0)
        return std::nullopt;
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
    platform::FileTimeToUnix(time, seconds, nanoseconds);
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return std::nullopt;
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return LocalTimeFields{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                           local.tm_hour,        local.tm_min,     local.tm_sec};
}

// No text is given for a local year before firstYear, so the caller decides which dates count as
// unset.
std::optional<std::string> TimeText(platform::FileTime time, int firstYear) {
    const std::optional<LocalTimeFields> local = LocalFields(time);
    if (!local || local->year < firstYear)
        return std::nullopt;
    return TwoDigits(local->hour) + ":" + TwoDigits(local->minute) + ":" +
           TwoDigits(local->second) + "   " + platform::FormatInteger(local->day) + "." +
           platform::FormatInteger(local->month) + "." + platform::FormatInteger(local->year);
}

// SHA1 is the answer for any digit not listed. DigestLengthOfDigit uses the same digits and
// default, and the two must change together.
std::string DigestHeader(char digit) {
    switch (digit) {
    case '0':
        return "Digest value [MD5]";
    case '2':
        return "Digest value [SHA256]";
    case '3':
        return "Digest value [sha512]";
    default:
        return "Digest value [SHA1]";
    }
}

// Lengths are in hexadecimal characters, four bits each: 256 bits make 64.
size_t DigestLengthOfDigit(char digit) {
    switch (digit) {
    case '0':
        return 32;
    case '2':
        return 64;
    case '3':
        return 128;
    default:
        return 40;
    }
}

// The prefix ends in one space after a fallback and in two otherwise; the database part brings its
// own leading space.
std::string WindowTitle(const std::string& path, bool afterFallBack) {
    std::string title = afterFallBack ? "Darirudizi " : "Darirudizi  ";
    if (!path.empty())
        title += " - Database: " + path;
    return title;
}

} // namespace database
