#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A time as 100-nanosecond intervals since 1601-01-01 UTC. Zero means "Indeterminate".
struct FileTime {
    uint64_t value = 0;

    uint32_t high() const { return static_cast<uint32_t>(value >> 32); }
    uint32_t low() const { return static_cast<uint32_t>(value); }
    static FileTime FromHalves(uint32_t high, uint32_t low) {
        return FileTime{(static_cast<uint64_t>(high) << 32) | low};
    }
    bool operator==(const FileTime&) const = default;
};

inline constexpr int64_t kUnixToFileTimeSeconds = 11644473600LL;

// (seconds + 11644473600) x 10^7 + nanoseconds / 100; times before 1601 clamp to 0.
FileTime FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);
// Whole seconds since the Unix epoch (may be negative) and the remaining nanoseconds.
void FileTimeToUnix(FileTime time, int64_t& seconds, uint32_t& nanoseconds);
FileTime FileTimeNow();

// One 32-bit half written as a signed 32-bit decimal ("%ld" of a LONG), and read back.
std::string FormatFileTimeHalf(uint32_t half);
std::optional<uint32_t> ParseFileTimeHalf(std::string_view text);

// "hh:mm:ss   d.m.yyyy" in local time: the time texts of checks, logs and summaries.
std::string LocalTimeText(FileTime time);
// As LocalTimeText, but "Indeterminate" for a time before 1970 (a zero time among them).
std::string FileTimeText(FileTime time);

} // namespace platform
