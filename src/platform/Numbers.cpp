/*
 * Turns numbers into text and back through to_chars and from_chars, which ignore the locale. The
 * fixed-point formatters build on FormatFixed, and the byte-size ones print decimals first and
 * then cut them off, so rounding happens at the last printed decimal. The scanners take off white
 * space and a sign before from_chars sees the digits.
 */
#include "platform/Numbers.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace platform {

std::string FormatInteger(int64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string FormatUnsigned(uint64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string FormatFixed(double value, int decimals) {
    // The largest double has 309 digits before the point, so sign, point and up to 89 decimals
    // always fit; more may end in the "0" below.
    char buffer[400];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return "0";
    return std::string(buffer, end);
}

std::string FormatFixedWidth(double value, int width, int decimals) {
    std::string text = FormatFixed(value, decimals);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return text;
}

std::string CutAtLastDot(std::string text) {
    const auto dot = text.rfind('.');
    if (dot != std::string::npos)
        text.resize(dot);
    return text;
}

std::string FormatSizeField(uint64_t size) {
    // 1040 becomes "1040.0" padded to 14 characters; cutting ".0" leaves 12.
    return CutAtLastDot(FormatFixedWidth(static_cast<double>(size), 14, 1));
}

std::string FormatWholeBytes(double value) {
    // 1.99 gives "1", but 1.999 prints as "2.00" and gives "2".
    return CutAtLastDot(FormatFixed(value, 2));
}

namespace {
std::string_view SkipLeadingSpace(std::string_view text) {
    // isspace is undefined for negative values, hence the cast.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return text.substr(i);
}
} // namespace

std::optional<int64_t> ScanLeadingInteger(std::string_view text) {
    text = SkipLeadingSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An overflowing number still moves ptr past its digits, so only text without a number ends
    // here.
    if (ptr == text.data())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        value = UINT64_MAX;
    // Wraps like the C library's 32/64-bit conversions do for the callers that care.
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

std::optional<double> ScanLeadingDouble(std::string_view text) {
    text = SkipLeadingSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                     std::chars_format::general);
    if (ptr == text.data())
        return std::nullopt;
    return negative ? -value : value;
}

int TimerInterval(int64_t count, int64_t unitMs) {
    constexpr int64_t kLongest = std::numeric_limits<int32_t>::max();
    if (count <= 0 || unitMs <= 0)
        return 0;
    // Dividing avoids the overflow a multiplication could hit: with 60000 ms units the limit is
    // 35791, so 35792 gives kLongest.
    if (count > kLongest / unitMs)
        return static_cast<int>(kLongest);
    return static_cast<int>(count * unitMs);
}

} // namespace platform
