#pragma once

#include "permissions/QtPermissionsKind.h"

class KindHost;
struct KindPlugIn;

namespace permissions {

// Fills the permissions kind's check, component-check and scheduled-pass slots in the frame's
// kind table. The machine's drives name the drive of each path checked.
void RegisterPermissionsChecks(KindHost& frame, PermissionsMachine machine = {});

// The permissions kind as the shell registers it: its report view, its creation, checks and passes
// over the machine's drives.
extern const KindPlugIn kPlugIn;

} // namespace permissions
