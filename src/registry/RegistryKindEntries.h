#pragma once

#include "platform/Registry.h"

class CMainFrame;

namespace registry {

// Fills the registry kind's create step and its complete-system component's create step in the
// frame's kind table: both walk the program's own settings store.
void RegisterRegistryKind(CMainFrame& frame);

// Fills the registry kind's check, component-check and scheduled-pass slots in the frame's kind
// table. registry is the settings store the checks walk: the program's own, or a test's.
void RegisterRegistryChecks(CMainFrame& frame, platform::Registry registry = {});

} // namespace registry
