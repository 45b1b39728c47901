#pragma once

#include "dirstructure/DirectoryCreation.h"
#include "frames/CheckFrame.h"
#include "platform/MountTable.h"
#include "platform/RecycleBin.h"
#include "platform/Walker.h"
#include "session/KindEntryPoints.h"

namespace session {
class Settings;
struct StoreContext;
} // namespace session

// The directory-structure component of a complete system, created and checked in the kind's
// section of the complete-system driver's window: the same walk, lists and comparison as a
// directory-structure database, under the component's names (ComponentListPaths).
namespace dirstructure {

// What the component works with beside the driver's context; all held by reference.
struct DirectoryComponentSetup {
    const session::StoreContext& store;
    session::Settings& settings;
    const platform::MountTable& mounts;
    const platform::RecycleBin& bin;
    // The install folder lies on FAT: the check pairs removals with additions (NeedsFatAdjustment).
    bool fatAdjustment = false;
    platform::WalkOptions walk = {};
};

// Writes the component's four lists of the complete system at run.completeSystemPath, whose own
// record the creation has written, and finishes its file: its record appended and sealed, the
// lists and the backup copies in the same commit. The section shows the walk, its bar spread over
// run.preScanFiles, and ends complete with its mark; the window stays open for the next
// component. Cancel during the walk, or a failure (the cause told), sets
// run.cancel.creationCancelled and leaves the complete system to the driver.
CreationResult CreateCompleteDirectoryComponent(const session::ComponentContext& run,
                                                const DirectoryComponentSetup& setup);

// The directory-structure section of the complete-system check window.
extern const frames::ComponentSection kComponentSection;

// Checks the component: its seal against its own record, the fall-back when that fails, then the
// comparison into the "DirChk" report, its counts in the section, and the time of the check into
// the component's record. Cancel, or a backup copy that is not what was sealed, sets
// run.cancel.completeCheckCancelled; the window stays the driver's.
frames::ComponentOutcome CheckCompleteDirectoryComponent(const session::ComponentContext& run,
                                                         const DirectoryComponentSetup& setup);

} // namespace dirstructure
