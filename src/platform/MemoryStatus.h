#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Available and total physical memory in bytes.
struct MemoryStatus {
    uint64_t availableBytes = 0;
    uint64_t totalBytes = 0;
};

// Reads "MemTotal:" and "MemAvailable:" (kB) from the text of /proc/meminfo. Empty when either is
// missing.
std::optional<MemoryStatus> ParseMemInfo(std::string_view text);
// The machine's memory now; empty when /proc/meminfo cannot be read.
std::optional<MemoryStatus> ReadMemoryStatus();

} // namespace platform
