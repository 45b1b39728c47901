/*
 * Resolves a descriptor through its /proc/self/fd link; readlink writes no terminator, so the
 * returned length bounds the string.
 */
#include "support/DescriptorPath.h"

#include <array>
#include <climits>
#include <unistd.h>

namespace testsupport {

std::string DescriptorPath(int fd) {
    std::array<char, PATH_MAX> buffer{};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

} // namespace testsupport
