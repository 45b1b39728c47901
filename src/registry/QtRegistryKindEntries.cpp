#include "frames/FrameCheckWindows.h"
#include "frames/KindPassEntries.h"
#include "platform/Registry.h"
#include "registry/CRegcheck.h"
#include "registry/CRegcreate.h"
#include "registry/CRegview.h"
#include "registry/RegistryCheck.h"
#include "registry/RegistryCreation.h"
#include "registry/RegistryKindEntries.h"
#include "windows/KindHost.h"
#include "windows/KindPlugIn.h"

#include <memory>

namespace registry {

namespace {

// The check window, of the standalone check and of the window pass.
frames::KindCheckWindow CheckWindowOf(KindHost& frame) {
    return frames::CheckWindowOf<CRegcheck>(frame, "Checking Registry Database: ", 0,
                                            kCheckWindowCompletion);
}

void RunCheck(KindHost& frame, const platform::Registry& registry) {
    RegistryReportRun run(registry, kCheckWindowIds);
    frames::RunFrameCheck(frame, session::Kind::Registry, run, CheckWindowOf(frame));
}

void RunLoggedPass(LoggedPassContext& context, const std::string& path,
                   const platform::Registry& registry) {
    ProgressRegistryShow display(kCheckWindowIds);
    RegistryChecker checker(registry, &display);
    schedule::WindowPassShow show(context.showSetup(CheckWindowOf(context.frame)));
    schedule::ComparisonPass<RegistryChange> kind = RegistryPassKind(checker, display, show);
    context.run(path, kind);
}

} // namespace

void RegisterRegistryKind(KindHost& frame) {
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::Registry);
    entries.create = [&frame](const std::string& path) {
        const session::StoreContext store = frame.store();
        const platform::Registry registry;
        CRegcreate window(&frame.ownerWindow());
        window.setWindowTitle(QString::fromStdString(std::string(kCreationTitle) + path));
        window.showProgress();
        CreateRegistryDatabase(frames::CreationTarget::Database(path, session::Kind::Registry),
                               {store, frame.settings(), registry, window});
    };
    entries.componentCreate = [&frame](const session::ComponentContext& run) {
        const session::StoreContext store = frame.store();
        const platform::Registry registry;
        CreateRegistryDatabase(frames::CreationTarget::Component(run, session::Kind::Registry),
                               {store, frame.settings(), registry, run.progress});
    };
    table.registerKind(session::Kind::Registry, std::move(entries));
}

void RegisterRegistryChecks(KindHost& frame, platform::Registry registry) {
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

const KindPlugIn kPlugIn{.registerView = CRegview::Register, .registerWork = [](KindHost& host) {
                             RegisterRegistryKind(host);
                             RegisterRegistryChecks(host);
                         }};

} // namespace registry
