#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Free space of one file system: what the caller may use (the administrator's reserve left out),
// and its size.
struct DiskSpace {
    uint64_t freeToCallerBytes = 0;
    uint64_t totalBytes = 0;
};

// The file system that holds path; empty when it cannot be asked.
std::optional<DiskSpace> QueryDiskSpace(const std::string& path);

} // namespace platform
