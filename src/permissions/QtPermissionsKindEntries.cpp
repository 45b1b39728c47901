#include "app/CMainFrame.h"
#include "app/KindPassEntries.h"
#include "app/VIVerozave.h"
#include "database/FrameCheckWindows.h"
#include "permissions/CPermscheck.h"
#include "permissions/PermissionsCheck.h"
#include "permissions/PermissionsComparison.h"
#include "permissions/PermissionsKindEntries.h"
#include "platform/FileError.h"
#include "schedule/ComparisonPass.h"
#include "ui/SoundPlayer.h"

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

// One comparison of the machine as it is now, shown in the window its run opens (none in a
// background pass).
struct ShownComparison {
    explicit ShownComparison(const PermissionsMachine& machine)
        : mounts(DrivesNow(machine)), show([this] { return window; }), comparison(mounts, &show) {}

    ui::Progress* window = nullptr;
    platform::MountTable mounts;
    PermissionsCheckShow show;
    PermissionsComparison comparison;
};

std::unique_ptr<CPermscheck> OpenCheckWindow(CMainFrame& frame, QWidget* owner,
                                             const std::string& path,
                                             const database::OpenHooks& hooks) {
    auto window = std::make_unique<CPermscheck>(owner, frame.state().m_xpStyleProgressBars == 1);
    window->setWindowTitle(QString::fromStdString(std::string(kCheckTitle) + path));
    if (hooks.openHelp)
        window->setHelpHandler(hooks.openHelp);
    ShowPermissionsCheckStart(*window);
    window->showProgress();
    return window;
}

// The window's Cancel empties the integrity pane, whatever it showed.
void ClearIntegrityPane(CMainFrame& frame) {
    frame.state().m_showDbIntegrityIcon = 0;
    frame.state().m_dbIntegrityText.clear();
    frame.SetPaneText(1, "");
}

void RunCheck(CMainFrame& frame, const PermissionsMachine& machine) {
    const database::OpenHooks hooks =
        frame.idleView() ? frame.idleView()->m_openHooks : database::OpenHooks{};
    ShownComparison check(machine);
    database::KindComparisonRun<PermissionsChange> run(check.comparison, PermissionsReportFormat());
    const database::CheckEnd end = database::RunFrameCheck(
        frame, session::Kind::Permissions, run,
        {.open = [&](const std::string& path, int64_t) -> std::unique_ptr<ui::Progress> {
             auto window = OpenCheckWindow(frame, &frame, path, hooks);
             check.window = window.get();
             return window;
         },
         .itemId = ui::progress_ids::kScanFile,
         .completed = [&check](ui::Progress& window) { check.show.complete(window); }},
        hooks);
    check.window = nullptr;
    if (end == database::CheckEnd::Cancelled || end == database::CheckEnd::ReportDropped)
        ClearIntegrityPane(frame);
}

void RunLoggedPass(LoggedPassContext& context, const std::string& path,
                   const PermissionsMachine& machine) {
    CMainFrame& frame = context.frame;
    ShownComparison check(machine);
    // The background pass makes no window.
    schedule::WindowPassShow show(context.showSetup(
        ui::progress_ids::kScanFile, [&frame, &context, &check](const std::string& database) {
            auto window = OpenCheckWindow(frame, &context.view, database, {});
            check.window = window.get();
            return std::unique_ptr<ui::Progress>(std::move(window));
        }));
    schedule::ComparisonPass<PermissionsChange> kind({.kind = session::Kind::Permissions,
                                                      .comparison = check.comparison,
                                                      .logChange = LogPermissionsChange,
                                                      .shownName = {},
                                                      .totals =
                                                          [&check](const schedule::LoggedCounts&) {
                                                              return PermissionsLogTotals(
                                                                  check.comparison.counts());
                                                          },
                                                      .show = show});
    context.run(path, kind);
    check.window = nullptr;
}

} // namespace

void RegisterPermissionsChecks(CMainFrame& frame, PermissionsMachine machine) {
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

} // namespace permissions
