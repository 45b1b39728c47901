#pragma once

#include "platform/ServiceSource.h"

#include <vector>

namespace platform {

// The loaded modules (/proc/modules) and the built-in ones (modules.builtin) of the running
// kernel, with their files from modules.dep. None when the kernel lists no modules file (no
// /proc/modules). Throws ServiceListingError when a list that is there cannot be read.
std::vector<KernelModule> ListKernelModules(const KernelModulePaths& paths);

} // namespace platform
