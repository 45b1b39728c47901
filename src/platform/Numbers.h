#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Number formatting that never depends on the locale.
namespace platform {

std::string FormatInteger(int64_t value);         // "%d", "%ld"
std::string FormatUnsigned(uint64_t value);       // "%lu"
std::string FormatFixed(double value, int decimals); // "%.Nlf"
std::string FormatFixedWidth(double value, int width, int decimals); // "%W.Nlf", right-aligned

// The text before its last '.', or the whole text when it has none.
std::string CutAtLastDot(std::string text);

// The 12-character size field of a file-contents entry: "%14.1lf" of the size, cut before its
// last '.'. It grows only when the number needs more room.
std::string FormatSizeField(uint64_t size);

// "%.2lf" cut before its last '.': a whole number of bytes, e.g. "1040".
std::string FormatWholeBytes(double value);

// Leading decimal number as "%d"/"%lu"/"%lf" read it: leading white space and a sign allowed,
// anything after the number ignored. Empty when no number starts the text.
std::optional<int64_t> ScanLeadingInteger(std::string_view text);
std::optional<double> ScanLeadingDouble(std::string_view text);

// The interval of a timer that waits count units of unitMs milliseconds (a setting in seconds or
// minutes): computed without overflow and held between 0 and the longest a timer can wait,
// INT32_MAX milliseconds (about 24.8 days).
int TimerInterval(int64_t count, int64_t unitMs);

} // namespace platform
