/*
 * Converts file times to local calendar fields and from those to display text, with an empty
 * result wherever no usable time exists.
 */
#include "ui/TimeText.h"

#include "platform/Numbers.h"

#include <ctime>

namespace ui {

namespace {

std::string TwoDigits(int value) {
    return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

} // namespace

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
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return LocalTimeFields{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                           local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::optional<std::string> TimeText(platform::FileTime time, int firstYear) {
    const std::optional<LocalTimeFields> local = LocalFields(time);
    // The year is compared after conversion, so a moment close to New Year is judged by the local
    // year, not the UTC one.
    if (!local || local->year < firstYear)
        return std::nullopt;
    return TwoDigits(local->hour) + ":" + TwoDigits(local->minute) + ":" +
           TwoDigits(local->second) + "   " + platform::FormatInteger(local->day) + "." +
           platform::FormatInteger(local->month) + "." + platform::FormatInteger(local->year);
}

} // namespace ui
