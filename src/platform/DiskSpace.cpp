/*
 * Asks statvfs for a file system's free and total bytes.
 */
#include "platform/DiskSpace.h"

#include <sys/statvfs.h>

namespace platform {

std::optional<DiskSpace> QueryDiskSpace(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    struct statvfs facts {};
    if (::statvfs(path.c_str(), &facts) != 0)
        return std::nullopt;
    // Block counts are in f_frsize units, with f_bsize standing in for zero: 1000 blocks of 4096
    // give 4096000 bytes.
    const uint64_t unit = facts.f_frsize ? facts.f_frsize : facts.f_bsize;
    return DiskSpace{static_cast<uint64_t>(facts.f_bavail) * unit,
                     static_cast<uint64_t>(facts.f_blocks) * unit};
}

} // namespace platform
