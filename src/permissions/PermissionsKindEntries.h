#pragma once

#include "permissions/QtPermissionsKind.h"

class CMainFrame;

namespace permissions {

// Fills the permissions kind's check, component-check and scheduled-pass slots in the frame's
// kind table. The machine's drives name the drive of each path checked.
void RegisterPermissionsChecks(CMainFrame& frame, PermissionsMachine machine = {});

} // namespace permissions
