#include "app/CMainFrame.h"
#include "app/KindPassEntries.h"
#include "app/VIVerozave.h"
#include "database/FrameCheckWindows.h"
#include "platform/Registry.h"
#include "registry/CRegcheck.h"
#include "registry/CRegcreate.h"
#include "registry/RegistryCheck.h"
#include "registry/RegistryCreation.h"
#include "registry/RegistryKindEntries.h"

#include <memory>

namespace registry {

namespace {

std::unique_ptr<CRegcheck> OpenCheckWindow(CMainFrame& frame, QWidget* owner,
                                           const database::OpenHooks& hooks,
                                           const std::string& path) {
    auto window = std::make_unique<CRegcheck>(owner, frame.state().m_xpStyleProgressBars == 1);
    if (hooks.openHelp)
        window->setHelpHandler(hooks.openHelp);
    window->setWindowTitle(QString::fromStdString("Checking Registry Database: " + path));
    // Cancel in the check's window also takes the database's integrity off the status bar.
    window->setCancelHook([&frame] { frame.ClearDatabaseIntegrityPane(); });
    window->showProgress();
    return window;
}

void ShowComplete(ui::Progress& window) {
    for (const int id : {kCheckWindowIds.key, kCheckWindowIds.total, kCheckWindowIds.root})
        window.setText(id, std::string(kCompleteText));
}

void RunCheck(CMainFrame& frame, const platform::Registry& registry) {
    const database::OpenHooks hooks =
        frame.idleView() ? frame.idleView()->m_openHooks : database::OpenHooks{};
    ui::Progress* shown = nullptr;
    RegistryReportRun run(registry, kCheckWindowIds, [&shown] { return shown; });
    database::RunFrameCheck(
        frame, session::Kind::Registry, run,
        {.open = [&](const std::string& path, int64_t) -> std::unique_ptr<ui::Progress> {
             auto window = OpenCheckWindow(frame, &frame, hooks, path);
             shown = window.get();
             return window;
         },
         .itemId = 0,
         .completed = ShowComplete},
        hooks);
}

void RunLoggedPass(LoggedPassContext& context, const std::string& path,
                   const platform::Registry& registry) {
    CMainFrame& frame = context.frame;
    ui::Progress* shown = nullptr;
    ProgressRegistryShow display(kCheckWindowIds, [&shown] { return shown; });
    RegistryChecker checker(registry, &display);
    // The background pass makes no window.
    schedule::WindowPassShow show(
        context.showSetup(0, [&frame, &context, &shown](const std::string& databasePath) {
            auto window = OpenCheckWindow(frame, &context.view, {}, databasePath);
            shown = window.get();
            return std::unique_ptr<ui::Progress>(std::move(window));
        }));
    schedule::ComparisonPass<RegistryChange> kind = RegistryPassKind(checker, show);
    context.run(path, kind);
}

} // namespace

void RegisterRegistryKind(CMainFrame& frame) {
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::Registry);
    entries.create = [&frame](const std::string& path) {
        const session::StoreContext store = frame.store();
        const platform::Registry registry;
        CRegcreate window(&frame);
        window.setWindowTitle(QString::fromStdString(std::string(kCreationTitle) + path));
        window.showProgress();
        CreateRegistryDatabase(database::CreationTarget::Database(path, session::Kind::Registry),
                               {store, frame.settings(), registry, window});
    };
    entries.componentCreate = [&frame](const session::ComponentContext& run) {
        const session::StoreContext store = frame.store();
        const platform::Registry registry;
        CreateRegistryDatabase(database::CreationTarget::Component(run, session::Kind::Registry),
                               {store, frame.settings(), registry, run.progress});
    };
    table.registerKind(session::Kind::Registry, std::move(entries));
}

void RegisterRegistryChecks(CMainFrame& frame, platform::Registry registry) {
    auto source = std::make_shared<const platform::Registry>(std::move(registry));
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::Registry);
    entries.check = [&frame, source] { RunCheck(frame, *source); };
    entries.componentCheck = [&frame, source](const session::ComponentContext& run) {
        CheckCompleteRegistryComponent(
            {.store = frame.store(), .settings = frame.settings(), .registry = *source}, run);
    };
    table.registerKind(session::Kind::Registry, std::move(entries));
    RegisterKindPasses(frame, session::Kind::Registry,
                       {.logged = [source](LoggedPassContext& context, const std::string& path) {
                           RunLoggedPass(context, path, *source);
                       }});
}

} // namespace registry
