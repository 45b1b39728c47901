#include "filecontents/check/ScheduledPassEntries.h"

#include "app/CMainFrame.h"
#include "app/VIVerozave.h"
#include "filecontents/check/CheckAllFilesCommand.h"
#include "filecontents/check/QtCheckDialogs.h"
#include "filecontents/check/ScheduledFilePasses.h"
#include "schedule/ScheduledPass.h"
#include "ui/DeviceSoundPlayer.h"
#include "ui/PumpPacer.h"
#include "windows/FileTypeCache.h"

#include <QCoreApplication>

namespace filecontents {

namespace {

// Whether the session ends. A background pass has no window pumping events for it, so the
// watcher's notice is let through here, paced, with no input handled.
std::function<bool()> SessionEndingSeenBy(CMainFrame& frame,
                                          const std::shared_ptr<ui::PumpPacer>& pacer) {
    return [&frame, pacer] {
        pacer->pumpIfDue(
            [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        return frame.state().m_operation.sessionEnding();
    };
}

void RunLoggedPass(CMainFrame& frame, VIVerozave& view, const std::string& path, bool background) {
    FileTypeCache fileTypes;
    ui::DeviceSoundPlayer sound;
    FrameStatusBar status(frame);
    LoggedPassSetup setup{
        .store = frame.store(),
        .settings = frame.settings(),
        .sound = sound,
        .fileTypeText =
            [&fileTypes](const std::string& file) {
                return fileTypes.describe(QString::fromStdString(file)).text.toStdString();
            },
        .restore = {frame.store(), &status, nullptr, {}, {}},
        .openProgress = {},
        .tray = background ? &view.passTray() : nullptr,
        .sessionEnding = SessionEndingSeenBy(frame, std::make_shared<ui::PumpPacer>()),
        .pluralTotals = background,
        .digestWorkers = 0};
    if (!background)
        setup.openProgress = [&view](const std::string& caption) {
            return OpenCheckProgress(&view, caption);
        };
    LoggedFileContentsPass kind(std::move(setup));
    schedule::ScheduledPass(view.PassEnvironmentFor(background)).run(path, kind);
}

void RunStandardPass(CMainFrame& frame, VIVerozave& view, const std::string& path) {
    WithCheckWindows(frame, &view, path, [&path](CheckEnvironment& env) {
        CheckScheduledFilesStandard(std::move(env), path);
    });
}

} // namespace

void RegisterScheduledPasses(CMainFrame& frame) {
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::FileContents);
    entries.scheduledWindowPass = [&frame](const std::string& path) {
        VIVerozave* view = frame.idleView();
        if (!view)
            return;
        if (view->scheduling().state().m_walkMode == schedule::WalkMode::Standard)
            RunStandardPass(frame, *view, path);
        else
            RunLoggedPass(frame, *view, path, false);
    };
    entries.backgroundPass = [&frame](const std::string& path) {
        if (VIVerozave* view = frame.idleView())
            RunLoggedPass(frame, *view, path, true);
    };
    table.registerKind(session::Kind::FileContents, std::move(entries));
}

} // namespace filecontents
