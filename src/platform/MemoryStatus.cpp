/*
 * Takes total and available memory from the text of /proc/meminfo. An unreadable file, or a text
 * without both figures, gives an empty result rather than an exception.
 */
#include "platform/MemoryStatus.h"

#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"

#include <algorithm>

namespace platform {

namespace {

// The kB figure after a "Name:" line start, or empty.
std::optional<uint64_t> MemInfoField(std::string_view text, std::string_view name) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        // The name passed in ends in its colon, so a longer field name with the same start cannot
        // match.
        if (line.substr(0, name.size()) == name) {
            const auto value = ScanLeadingInteger(line.substr(name.size()));
            // A negative figure would turn into a huge unsigned size below.
            if (!value || *value < 0)
                return std::nullopt;
            // From kB to bytes: 16 becomes 16384.
            return static_cast<uint64_t>(*value) * 1024;
        }
        at = end + 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<MemoryStatus> ParseMemInfo(std::string_view text) {
    const auto total = MemInfoField(text, "MemTotal:");
    const auto available = MemInfoField(text, "MemAvailable:");
    if (!total || !available)
        return std::nullopt;
    return MemoryStatus{*available, *total};
}

std::optional<MemoryStatus> ReadMemoryStatus() {
    try {
        return ParseMemInfo(ReadKernelFile("/proc/meminfo"));
    } catch (const FileError&) {
        return std::nullopt;
    }
}

} // namespace platform
