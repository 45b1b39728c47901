/*
 * Converts between Unix time and 100-nanosecond counts from 1601, and writes such times as text.
 * Both text functions go back to Unix seconds in ToLocal, where localtime_r applies the time zone,
 * and share FormatLocal for the layout.
 */
#include "platform/FileTime.h"

#include "platform/Numbers.h"

#include <charconv>
#include <ctime>

namespace platform {

namespace {

struct LocalFields {
    std::tm tm{};
    bool ok = false;
};

LocalFields ToLocal(FileTime time) {
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
    FileTimeToUnix(time, seconds, nanoseconds);
    const std::time_t t = static_cast<std::time_t>(seconds);
    LocalFields fields;
    fields.ok = localtime_r(&t, &fields.tm) != nullptr;
    return fields;
}

std::string TwoDigits(int value) {
    std::string text(2, '0');
    text[0] = static_cast<char>('0' + value / 10 % 10);
    text[1] = static_cast<char>('0' + value % 10);
    return text;
}

std::string FormatLocal(const std::tm& tm) {
    return TwoDigits(tm.tm_hour) + ":" + TwoDigits(tm.tm_min) + ":" + TwoDigits(tm.tm_sec) + "   " +
           FormatInteger(tm.tm_mday) + "." + FormatInteger(tm.tm_mon + 1) + "." +
           FormatInteger(tm.tm_year + 1900);
}

} // namespace

FileTime FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
    // Tested before the cast, since a negative sum would wrap to a huge unsigned time.
    if (seconds < -kUnixToFileTimeSeconds)
        return FileTime{0};
    const uint64_t since1601 = static_cast<uint64_t>(seconds + kUnixToFileTimeSeconds);
    // Second 0 gives 116444736000000000; 150 nanoseconds add 1, the rest below 100 being dropped.
    return FileTime{since1601 * 10000000ULL + nanoseconds / 100};
}

void FileTimeToUnix(FileTime time, int64_t& seconds, uint32_t& nanoseconds) {
    // The division is unsigned, so nanoseconds are never negative: half a second before 1970 comes
    // out as -1 and 500000000.
    seconds = static_cast<int64_t>(time.value / 10000000ULL) - kUnixToFileTimeSeconds;
    nanoseconds = static_cast<uint32_t>(time.value % 10000000ULL) * 100;
}

FileTime FileTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return FileTimeFromUnix(now.tv_sec, static_cast<uint32_t>(now.tv_nsec));
}

std::string FormatFileTimeHalf(uint32_t half) {
    return FormatInteger(static_cast<int64_t>(static_cast<int32_t>(half)));
}

std::optional<uint32_t> ParseFileTimeHalf(std::string_view text) {
    int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a minus sign but no plus.
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    // Signed and unsigned spellings are both taken: "-1" and "4294967295" give the same half,
    // 0xFFFFFFFF.
    if (value < INT32_MIN || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::string LocalTimeText(FileTime time) {
    const LocalFields local = ToLocal(time);
    return local.ok ? FormatLocal(local.tm) : std::string("Indeterminate");
}

std::string FileTimeText(FileTime time) {
    const LocalFields local = ToLocal(time);
    // A zero time converts without error, to 1601 or thereabouts, so it is the year test that
    // catches it.
    if (!local.ok || local.tm.tm_year + 1900 < 1970)
        return "Indeterminate";
    return FormatLocal(local.tm);
}

} // namespace platform
