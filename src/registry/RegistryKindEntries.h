#pragma once

#include "platform/Registry.h"

class KindHost;
struct KindPlugIn;

namespace registry {

// Fills the registry kind's create step and its complete-system component's create step in the
// frame's kind table: both walk the program's own settings store.
void RegisterRegistryKind(KindHost& frame);

// Fills the registry kind's check, component-check and scheduled-pass slots in the frame's kind
// table. registry is the settings store the checks walk: the program's own, or a test's.
void RegisterRegistryChecks(KindHost& frame, platform::Registry registry = {});

// The registry kind as the shell registers it: its report view, its creation, checks and passes
// over the program's own settings store.
extern const KindPlugIn kPlugIn;

} // namespace registry
