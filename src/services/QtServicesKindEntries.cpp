#include "services/ServicesKindEntries.h"

#include "app/CMainFrame.h"
#include "app/KindPassEntries.h"
#include "app/VIVerozave.h"
#include "database/FrameCheckWindows.h"
#include "services/CServscheck.h"
#include "services/CServcreate.h"
#include "services/ServiceChecker.h"
#include "services/ServiceComponent.h"
#include "services/ServiceCreation.h"
#include "services/ServicePass.h"

namespace services {

namespace {

// Cancel in the check's window also takes the database's integrity off the status bar.
void ClearIntegrityPane(CMainFrame& frame) {
    frame.state().m_showDbIntegrityIcon = 0;
    frame.state().m_dbIntegrityText.clear();
    frame.SetPaneText(1, "");
}

void RunCheck(CMainFrame& frame, platform::ServiceSource& source) {
    const database::OpenHooks hooks =
        frame.idleView() ? frame.idleView()->m_openHooks : database::OpenHooks{};
    ui::Progress* shown = nullptr;
    ProgressServiceShow show(kCheckWindowIds, [&shown] { return shown; });
    ServiceChecker checker(source, &show);
    database::KindComparisonRun<ServiceChange> run(checker, ServiceReportFormat());
    database::RunFrameCheck(
        frame, session::Kind::Services, run,
        {.open = [&](const std::string& path, int64_t) -> std::unique_ptr<ui::Progress> {
             auto window =
                 std::make_unique<CServscheck>(&frame, frame.state().m_xpStyleProgressBars == 1);
             if (hooks.openHelp)
                 window->setHelpHandler(hooks.openHelp);
             window->setWindowTitle(
                 QString::fromStdString("Checking All Services In Services Database: " + path));
             window->setCancelHook([&frame] { ClearIntegrityPane(frame); });
             window->showProgress();
             shown = window.get();
             return window;
         },
         .itemId = 0,
         .completed = [](ui::Progress& window) { ShowServiceCheckComplete(window, kCheckWindowIds); }},
        hooks);
}

// The window pass shows two windows, as designed: the outer one over the whole pass, whose bar
// fills at its end, and the services window with the counts, the bar and the Cancel that stops
// the pass. The background pass makes none.
void RunLoggedPass(LoggedPassContext& context, const std::string& path,
                   platform::ServiceSource& source) {
    std::unique_ptr<CServscheck> outer;
    ui::Progress* shown = nullptr;
    const auto open = [&context](const std::string& title) {
        auto window = std::make_unique<CServscheck>(
            &context.view, context.frame.state().m_xpStyleProgressBars == 1);
        window->setWindowTitle(QString::fromStdString(title));
        window->showProgress();
        return window;
    };
    {
        ProgressServiceShow display(kCheckWindowIds, [&shown] { return shown; });
        schedule::WindowPassShow show(context.showSetup(0, [&](const std::string& databasePath) {
            outer = open("Checking All Files In Services Database: " + databasePath);
            auto window = open("Checking All Services In Services Database: " + databasePath);
            shown = window.get();
            return std::unique_ptr<ui::Progress>(std::move(window));
        }));
        LoggedServicesPass pass({.source = source, .show = show, .display = &display});
        context.run(path, pass);
        shown = nullptr;
    }
    if (outer) {
        outer->setPosition(ui::kProgressUpper);
        outer->finish();
    }
}

} // namespace

void RegisterServicesKind(CMainFrame& frame, ServiceSourceMaker makeSource) {
    if (!makeSource)
        makeSource = [] { return platform::MakeServiceSource(); };
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::Services);
    entries.create = [&frame, makeSource](const std::string& path) {
        const session::StoreContext store = frame.store();
        const std::unique_ptr<platform::ServiceSource> source = makeSource();
        CServcreate window(&frame);
        window.setWindowTitle(QString::fromStdString(std::string(kCreationTitle) + path));
        window.showProgress();
        CreateServicesDatabase(path, {store, frame.settings(), *source, window});
    };
    entries.check = [&frame, makeSource] {
        const std::unique_ptr<platform::ServiceSource> source = makeSource();
        RunCheck(frame, *source);
    };
    entries.componentCreate = [&frame, makeSource](const session::ComponentContext& run) {
        const session::StoreContext store = frame.store();
        const std::unique_ptr<platform::ServiceSource> source = makeSource();
        CreateCompleteServicesComponent(run, {store, frame.settings(), *source});
    };
    entries.componentCheck = [&frame, makeSource](const session::ComponentContext& run) {
        const std::unique_ptr<platform::ServiceSource> source = makeSource();
        CheckCompleteServicesComponent(
            {.store = frame.store(), .settings = frame.settings(), .source = *source}, run);
    };
    table.registerKind(session::Kind::Services, std::move(entries));
    RegisterKindPasses(
        frame, session::Kind::Services,
        {.logged = [makeSource](LoggedPassContext& context, const std::string& path) {
            const std::unique_ptr<platform::ServiceSource> source = makeSource();
            RunLoggedPass(context, path, *source);
        }});
}

} // namespace services
