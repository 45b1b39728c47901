/*
 * Binds a kind's window and background passes to the host and runs the logged ones. A slot looks
 * up the idle view when it is called and hands it to RunLogged, which builds a LoggedPassContext
 * for that one pass; through it the kind's logged step gets its show from showSetup and has its
 * part run by the scheduled pass.
 */
#include "frames/KindPassEntries.h"

#include "schedule/PassHost.h"
#include "schedule/ScheduledPass.h"
#include "ui/DeviceSoundPlayer.h"
#include "ui/PumpPacer.h"
#include "ui/SoundPlayer.h"
#include "windows/KindHost.h"

#include <QCoreApplication>
#include <memory>

namespace {

// Whether the session ends. A background pass has no window pumping events for it, so the
// watcher's notice is let through here, paced, with no input handled.
std::function<bool()> SessionEndingSeenBy(KindHost& host) {
    // Shared, so that copies of the returned function keep one common pace.
    auto pacer = std::make_shared<ui::PumpPacer>();
    return [&host, pacer] {
        pacer->pumpIfDue(
            [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        // Read after the pump, so a notice just delivered counts in this same call.
        return host.sessionEnding();
    };
}

void RunLogged(KindHost& host, PassHost& view, const KindPasses& passes, const std::string& path,
               bool background) {
    // Lives for this one pass; the context refers to it, so nothing may keep the context's sound
    // once logged has returned.
    ui::DeviceSoundPlayer sound;
    LoggedPassContext context{.host = host,
                              .view = view,
                              .background = background,
                              .sound = sound,
                              .tray = background ? &view.passTray() : nullptr,
                              .sessionEnding = SessionEndingSeenBy(host)};
    passes.logged(context, path);
}

} // namespace

void LoggedPassContext::run(const std::string& databasePath, schedule::PassKind& kind) {
    schedule::ScheduledPass(view.PassEnvironmentFor(background)).run(databasePath, kind);
}

schedule::WindowPassShow::Setup
LoggedPassContext::showSetup(const frames::KindCheckWindow& window) {
    session::Settings& settings = host.settings();
    std::function<std::unique_ptr<ui::Progress>(const std::string&)> openWindow;
    // In the background openWindow stays empty and the view isn't asked for an owner.
    if (!background)
        openWindow = [open = window.open, owner = &view.passOwner()](
                         const std::string& databasePath) { return open(owner, databasePath); };
    return {.openWindow = std::move(openWindow),
            .itemId = window.itemId,
            .completion = window.completion,
            .hooks = frames::FrameWindowHooks(host),
            .tray = tray,
            .sound = sound,
            .changeSound =
                ui::ChangeSoundFor(static_cast<int>(settings.number(session::Setting::ChangeSound)),
                                   settings.text(session::Setting::ChangeSoundFile)),
            .sessionEnding = sessionEnding};
}

void RegisterKindPasses(KindHost& host, session::Kind kind, KindPasses passes) {
    session::KindEntryPointTable& table = host.kindEntryPoints();
    session::KindEntryPoints entries = table.of(kind);
    // Both slots hold the same passes, which live as long as either slot does.
    auto shared = std::make_shared<KindPasses>(std::move(passes));
    entries.scheduledWindowPass = [&host, shared](const std::string& path) {
        PassHost* view = host.passHost();
        if (!view)
            return;
        // A kind with a standard step runs it in Standard mode; in another mode, or without that
        // step, the window pass goes to RunLogged with background false.
        if (shared->standard && view->walkMode() == schedule::WalkMode::Standard)
            shared->standard(host, *view, path);
        else
            RunLogged(host, *view, *shared, path, false);
    };
    entries.backgroundPass = [&host, shared](const std::string& path) {
        if (PassHost* view = host.passHost())
            RunLogged(host, *view, *shared, path, true);
    };
    table.registerKind(kind, std::move(entries));
}
