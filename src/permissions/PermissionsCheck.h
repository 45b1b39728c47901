#pragma once

#include "frames/CheckFrame.h"
#include "permissions/PermissionsComparison.h"
#include "platform/MountTable.h"
#include "session/KindEntryPoints.h"

namespace session {
class Settings;
struct StoreContext;
} // namespace session

// The permissions kind's checks as the shared frames run them: the component check of a complete
// system.
namespace permissions {

// The completion mark of the permissions group of the complete-system check window.
inline constexpr int kComponentCheckMark = ui::progress_ids::kPermissionsMark;
// The permissions bar of the complete-system check window.
inline constexpr int kComponentCheckBar = ui::progress_ids::kPermissionsCheckBar;
// The end of a component that ran through: its completion in the drive, file and count lines,
// and the tick.
extern const ui::Completion kComponentCompletion;
// The permissions section of the complete-system check window.
extern const frames::ComponentSection kComponentSection;

struct PermissionsComponentCheckSetup {
    const session::StoreContext& store;
    session::Settings& settings;
    const platform::MountTable& mounts;
};

// Checks the permissions component of the complete system being checked in the driver's window,
// against the component's own record, into the "PermsChk" report. Cancel, in the window or
// before, marks the whole check cancelled; a component that cannot be checked leaves the run to
// go on with the next one.
frames::ComponentOutcome
CheckCompletePermissionsComponent(const session::ComponentContext& run,
                                  const PermissionsComponentCheckSetup& setup);

} // namespace permissions
