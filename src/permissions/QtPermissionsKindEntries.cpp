/*
 * Describes the permissions kind to the shared list-kind code as one table of windows, formats and
 * steps. The steps share a single PermissionsMachine, kept alive by the lambdas that hold it, and
 * the drives are read anew on each call. A standalone check gets its own CheckNow, while the
 * component check and both creations take a mount table handed to them.
 */
#include "frames/ListKindPlugIn.h"
#include "permissions/CPermscheck.h"
#include "permissions/CPermscreate.h"
#include "permissions/CPermview.h"
#include "permissions/PermissionsCheck.h"
#include "permissions/PermissionsComparison.h"
#include "permissions/PermissionsCreation.h"
#include "permissions/PermissionsKindEntries.h"
#include "platform/FileError.h"

#include <memory>

namespace permissions {

namespace {

// The drives as they are now for a standalone check; a table that cannot be read leaves
// "Scanning Drive:" empty, which changes nothing of what the check finds.
platform::MountTable DrivesNow(const PermissionsMachine& machine) {
    // Only FileError is turned into an empty table; any other exception still leaves the function.
    try {
        return machine.mounts();
    } catch (const platform::FileError&) {
        return platform::MountTable::Parse("");
    }
}

// One check's comparison over the drives as they are now, shown in the check window.
struct CheckNow {
    explicit CheckNow(const PermissionsMachine& machine)
        : mounts(DrivesNow(machine)), comparison(mounts, &show) {}

    // The order matters: members are built as declared, and comparison is given mounts and the
    // address of show, so it must come after both. It is also destroyed before them.
    platform::MountTable mounts;
    PermissionsCheckShow show;
    PermissionsComparison comparison;
};

} // namespace

frames::KindPlugIn PlugIn(PermissionsMachine machine) {
    const auto source = std::make_shared<const PermissionsMachine>(std::move(machine));
    // CheckNow is the state of one standalone check, and platform::MountTable is what readMachine
    // returns. Unlike compare, readMachine goes round DrivesNow, so a FileError from an unreadable
    // table reaches its caller.
    return frames::ListKindPlugIn<CheckNow, platform::MountTable>(
        {.kind = session::Kind::Permissions,
         .checkWindow =
             frames::WindowOf<CPermscheck>(kCheckTitle, ui::progress_ids::kScanFile,
                                           kCheckWindowCompletion, ShowPermissionsCheckStart),
         .compare =
             [source](const frames::KindRun&) { return std::make_unique<CheckNow>(*source); },
         .report = PermissionsReportFormat(),
         .log = PermissionsLogFormat(),
         .checkComponent =
             [](const frames::KindRun& run, const platform::MountTable& mounts,
                const session::ComponentContext& component) {
                 CheckCompletePermissionsComponent(component, {run.store, run.settings, mounts});
             },
         .creationWindow = frames::WindowOf<CPermscreate>(kCreationTitle),
         .readMachine = [source](const frames::KindRun&) { return source->mounts(); },
         .createDatabase =
             [](const frames::KindRun& run, const platform::MountTable& mounts,
                const std::string& path, ui::Progress& window) {
                 // The braces build a context that lasts for this call alone and refers to the
                 // caller's table. Its walk options, not named here, keep their defaults.
                 CreatePermissionsDatabase(path, {run.store, run.settings, mounts}, window);
             },
         .createComponent =
             [](const frames::KindRun& run, const platform::MountTable& mounts,
                const session::ComponentContext& component) {
                 CreatePermissionsComponent(component, {run.store, run.settings, mounts});
             },
         .reportView = CPermview::Register});
}

} // namespace permissions
