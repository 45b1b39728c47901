#pragma once

#include "platform/MountTable.h"

#include <functional>

namespace frames {
struct KindPlugIn;
}

namespace permissions {

// Where a creation or a check finds the machine's drives (a test's fixture in place of the real
// table).
struct PermissionsMachine {
    std::function<platform::MountTable()> mounts = [] { return platform::MountTable::Load(); };
};

// The permissions kind as the shell registers it: its report view, its creation, checks and passes
// over machine's drives, which name the drive of each path checked.
frames::KindPlugIn PlugIn(PermissionsMachine machine = {});

} // namespace permissions
