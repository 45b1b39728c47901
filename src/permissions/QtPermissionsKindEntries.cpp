#include "frames/FrameCheckWindows.h"
#include "frames/KindPassEntries.h"
#include "permissions/CPermscheck.h"
#include "permissions/CPermview.h"
#include "permissions/PermissionsCheck.h"
#include "permissions/PermissionsComparison.h"
#include "permissions/PermissionsKindEntries.h"
#include "platform/FileError.h"
#include "schedule/ComparisonPass.h"
#include "ui/SoundPlayer.h"
#include "windows/KindPlugIn.h"

#include <memory>

namespace permissions {

namespace {

// The drives as they are now; a table that cannot be read leaves "Scanning Drive:" empty, which
// changes nothing of what the check finds.
platform::MountTable DrivesNow(const PermissionsMachine& machine) {
    try {
        return machine.mounts();
    } catch (const platform::FileError&) {
        return platform::MountTable::Parse("");
    }
}

// One comparison of the machine as it is now, shown in the window its frame hands over (none in a
// background pass).
struct ShownComparison {
    explicit ShownComparison(const PermissionsMachine& machine)
        : mounts(DrivesNow(machine)), comparison(mounts, &show) {}

    platform::MountTable mounts;
    PermissionsCheckShow show;
    PermissionsComparison comparison;
};

// The check window, of the standalone check and of the window pass.
frames::KindCheckWindow CheckWindowOf(KindHost& frame) {
    return frames::CheckWindowOf<CPermscheck>(frame, kCheckTitle, ui::progress_ids::kScanFile,
                                              kCheckWindowCompletion, ShowPermissionsCheckStart);
}

void RunCheck(KindHost& frame, const PermissionsMachine& machine) {
    ShownComparison check(machine);
    frames::KindComparisonRun<PermissionsChange> run(check.comparison, PermissionsReportFormat(),
                                                     &check.show);
    frames::RunFrameCheck(frame, session::Kind::Permissions, run, CheckWindowOf(frame));
}

void RunLoggedPass(LoggedPassContext& context, const std::string& path,
                   const PermissionsMachine& machine) {
    ShownComparison check(machine);
    schedule::WindowPassShow show(context.showSetup(CheckWindowOf(context.frame)));
    schedule::ComparisonPass<PermissionsChange> kind({.kind = session::Kind::Permissions,
                                                      .comparison = check.comparison,
                                                      .logChange = LogPermissionsChange,
                                                      .shownName = {},
                                                      .totals =
                                                          [&check](const schedule::LoggedCounts&) {
                                                              return PermissionsLogTotals(
                                                                  check.comparison.counts());
                                                          },
                                                      .show = show,
                                                      .display = &check.show});
    context.run(path, kind);
}

} // namespace

void RegisterPermissionsChecks(KindHost& frame, PermissionsMachine machine) {
    auto source = std::make_shared<const PermissionsMachine>(std::move(machine));
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::Permissions);
    entries.check = [&frame, source] { RunCheck(frame, *source); };
    entries.componentCheck = [&frame, source](const session::ComponentContext& run) {
        const platform::MountTable mounts = DrivesNow(*source);
        const session::StoreContext store = frame.store();
        CheckPermissionsComponent(run, {store, frame.settings(), mounts});
    };
    table.registerKind(session::Kind::Permissions, std::move(entries));
    RegisterKindPasses(frame, session::Kind::Permissions,
                       {.logged = [source](LoggedPassContext& context, const std::string& path) {
                           RunLoggedPass(context, path, *source);
                       }});
}

const KindPlugIn kPlugIn{.registerView = CPermview::Register, .registerWork = [](KindHost& host) {
                             RegisterPermissionsKind(host);
                             RegisterPermissionsChecks(host);
                         }};

} // namespace permissions
