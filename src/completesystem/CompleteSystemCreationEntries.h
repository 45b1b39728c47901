#pragma once

#include "platform/MountTable.h"

#include <functional>

namespace frames {
struct KindPlugIn;
}

namespace completesystem {

// The complete system as the shell registers it, in any order among the kinds: its check, and its
// creation (the choices and the pre-scan over the drives that mounts gives, a test's own, then the
// creation in its window), each offered once every component's slot is registered. It has no
// report view of its own.
frames::KindPlugIn PlugIn(std::function<platform::MountTable()> mounts = [] {
    return platform::MountTable::Load();
});

} // namespace completesystem
