#pragma once

#include "platform/MountTable.h"
#include "platform/RecycleBin.h"

#include <functional>

namespace frames {
struct KindPlugIn;
}

namespace dirstructure {

// Where a creation or a check finds the machine as it is now: the mount table and the trash the
// walk sees (a test's fixture in place of the real ones).
struct DirectoryMachine {
    std::function<platform::MountTable()> mounts = [] { return platform::MountTable::Load(); };
    std::function<platform::RecycleBin(const platform::MountTable& mounts)> bin =
        [](const platform::MountTable& mounts) {
            return platform::RecycleBin::OfInvokingUser(mounts);
        };
};

// The directory-structure kind as the shell registers it: its report view, its creation, checks
// and passes on machine (the machine's own, or a test's fixture).
frames::KindPlugIn PlugIn(DirectoryMachine machine = {});

} // namespace dirstructure
