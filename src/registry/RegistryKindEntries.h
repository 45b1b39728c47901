#pragma once

#include "platform/Registry.h"

namespace frames {
struct KindPlugIn;
}

namespace registry {

// The registry kind as the shell registers it: its report view, its creation, checks and passes
// over registry, the settings store they walk (the program's own, or a test's).
frames::KindPlugIn PlugIn(platform::Registry registry = {});

} // namespace registry
