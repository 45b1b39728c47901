#pragma once

#include "platform/MountTable.h"

#include <functional>

class KindHost;

namespace filecontents {

// Fills the file-contents kind's component creation slot: every file of the machine's drives
// into a complete system's own database. mounts gives the drives (a test's own).
void RegisterFilesComponent(
    KindHost& frame,
    std::function<platform::MountTable()> mounts = [] { return platform::MountTable::Load(); });

} // namespace filecontents
