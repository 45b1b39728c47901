#pragma once

#include "platform/MountTable.h"

#include <functional>

class KindHost;
struct KindPlugIn;

namespace completesystem {

// Fills the complete system's create slot in the frame's kind table once every component can be
// created: the choices and the pre-scan over the drives that mounts gives (a test's own), then the
// creation in its window.
void RegisterCompleteSystemCreation(
    KindHost& frame,
    std::function<platform::MountTable()> mounts = [] { return platform::MountTable::Load(); });

// The complete system as the shell registers it, after every other kind: its check and its
// creation over the components the others registered. It has no report view of its own.
extern const KindPlugIn kPlugIn;

} // namespace completesystem
