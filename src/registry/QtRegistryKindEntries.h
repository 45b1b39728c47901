#pragma once

class CMainFrame;

namespace registry {

// Fills the registry kind's create step and its complete-system component's create step in the
// frame's kind table: both walk the program's own settings store.
void RegisterRegistryKind(CMainFrame& frame);

} // namespace registry
