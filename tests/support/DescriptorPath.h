#pragma once

#include <string>

namespace testsupport {

// The path a descriptor is open on, as the kernel names it now; empty when it cannot be told.
std::string DescriptorPath(int fd);

} // namespace testsupport
