#pragma once

#include "platform/MountTable.h"

#include <functional>

class KindHost;

namespace permissions {

// Where a creation finds the machine's drives (a test's fixture in place of the real table).
struct PermissionsMachine {
    std::function<platform::MountTable()> mounts = [] { return platform::MountTable::Load(); };
};

// Fills the permissions kind's create and component-create steps in the frame's kind table: a
// database of its own is created in a CPermscreate window owned by the main window, a component
// in the complete-system driver's window. Changes only those steps of the kind's row.
void RegisterPermissionsKind(KindHost& frame, PermissionsMachine machine = {});

} // namespace permissions
