#pragma once

#include "platform/MountTable.h"

#include <functional>

class CMainFrame;

namespace completesystem {

// Fills the complete system's create slot in the frame's kind table once every component can be
// created: the choices and the pre-scan over the drives that mounts gives (a test's own), then the
// creation in its window.
void RegisterCompleteSystemCreation(
    CMainFrame& frame,
    std::function<platform::MountTable()> mounts = [] { return platform::MountTable::Load(); });

} // namespace completesystem
