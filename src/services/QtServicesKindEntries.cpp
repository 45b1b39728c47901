#include "frames/FrameCheckWindows.h"
#include "frames/KindPassEntries.h"
#include "services/CServcreate.h"
#include "services/CServscheck.h"
#include "services/CServview.h"
#include "services/ServiceChecker.h"
#include "services/ServiceComponent.h"
#include "services/ServiceCreation.h"
#include "services/ServicePass.h"
#include "services/ServicesKindEntries.h"
#include "windows/KindPlugIn.h"

namespace services {

namespace {

inline constexpr std::string_view kCheckTitle = "Checking All Services In Services Database: ";

// The check window, of the standalone check and of the window pass.
frames::KindCheckWindow CheckWindowOf(KindHost& frame) {
    return frames::CheckWindowOf<CServscheck>(frame, kCheckTitle, 0, kCheckWindowCompletion);
}

void RunCheck(KindHost& frame, platform::ServiceSource& source) {
    ProgressServiceShow show(kCheckWindowIds);
    ServiceChecker checker(source, &show);
    frames::KindComparisonRun<ServiceChange> run(checker, ServiceReportFormat(), &show);
    frames::RunFrameCheck(frame, session::Kind::Services, run, CheckWindowOf(frame));
}

// The window pass shows two windows, as designed: the outer one over the whole pass, whose bar
// fills at its end, and the services window with the counts, the bar and the Cancel that stops
// the pass. The background pass makes none.
void RunLoggedPass(LoggedPassContext& context, const std::string& path,
                   platform::ServiceSource& source) {
    KindHost& frame = context.frame;
    std::unique_ptr<CServscheck> outer;
    {
        // The outer window opens first, under the services window.
        frames::KindCheckWindow window = CheckWindowOf(frame);
        window.open = [&frame, &outer, open = window.open](QWidget* owner,
                                                           const std::string& databasePath) {
            outer = frames::MakeKindWindow<CServscheck>(
                frame, owner, "Checking All Files In Services Database: " + databasePath);
            ui::ShowWired(*outer, frames::FrameWindowHooks(frame));
            return open(owner, databasePath);
        };
        schedule::WindowPassShow show(context.showSetup(window));
        LoggedServicesPass pass({.source = source, .show = show});
        context.run(path, pass);
    }
    if (outer) {
        outer->setPosition(ui::kProgressUpper);
        outer->finish();
    }
}

} // namespace

void RegisterServicesKind(KindHost& frame, ServiceSourceMaker makeSource) {
    if (!makeSource)
        makeSource = [] { return platform::MakeServiceSource(); };
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::Services);
    entries.create = [&frame, makeSource](const std::string& path) {
        const session::StoreContext store = frame.store();
        const std::unique_ptr<platform::ServiceSource> source = makeSource();
        CServcreate window(&frame.ownerWindow());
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

const KindPlugIn kPlugIn{.registerView = CServview::Register,
                         .registerWork = [](KindHost& host) { RegisterServicesKind(host); }};

} // namespace services
