#pragma once

#include "platform/MountTable.h"

#include <functional>

namespace frames {
struct KindPlugIn;
}

namespace filecontents {

// The file-contents kind as the shell registers it: its report view, its scheduled passes (the
// window pass standard or continuous by the walk that runs it, and the background pass) and its
// complete-system component's creation over the drives mounts gives (a test's own) and its check.
frames::KindPlugIn PlugIn(std::function<platform::MountTable()> mounts = [] {
    return platform::MountTable::Load();
});

} // namespace filecontents
