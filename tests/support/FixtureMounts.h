#pragma once

#include "platform/MountTable.h"

#include <string>
#include <vector>

namespace testsupport {

// A mount table of ext4 drives at these folders, one device each, in this order.
platform::MountTable FixtureMounts(const std::vector<std::string>& points);

} // namespace testsupport
