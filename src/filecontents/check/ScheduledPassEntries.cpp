/*
 * Connects the file-contents passes to the main frame by registering one function for logged
 * passes and one for the standard pass. The logged one gathers the frame's services into a setup,
 * builds the pass from it and lets the context run it; the standard one borrows the check windows'
 * environment.
 */
#include "filecontents/check/ScheduledPassEntries.h"

#include "app/CMainFrame.h"
#include "app/KindPassEntries.h"
#include "app/VIVerozave.h"
#include "filecontents/check/CheckAllFilesCommand.h"
#include "filecontents/check/QtCheckDialogs.h"
#include "filecontents/check/ScheduledFilePasses.h"
#include "windows/FileTypeCache.h"

namespace filecontents {

namespace {

// The pass holds references to fileTypes and status, so both are declared before it and outlive
// it.
void RunLoggedPass(LoggedPassContext& context, const std::string& path) {
    CMainFrame& frame = context.frame;
    VIVerozave& view = context.view;
    FileTypeCache fileTypes;
    FrameStatusBar status(frame);
    LoggedPassSetup setup{
        .store = frame.store(),
        .settings = frame.settings(),
        .sound = context.sound,
        .fileTypeText =
            [&fileTypes](const std::string& file) {
                return fileTypes.describe(QString::fromStdString(file)).text.toStdString();
            },
        .restore = {frame.store(), &status, nullptr, {}, {}},
        .openProgress = {},
        .tray = context.tray,
        .sessionEnding = context.sessionEnding,
        .pluralTotals = context.background,
        .digestWorkers = 0};
    // A background pass leaves openProgress empty, and so runs without window or meter.
    if (!context.background)
        setup.openProgress = [&view](const std::string& caption) {
            return OpenCheckProgress(&view, caption);
        };
    LoggedFileContentsPass kind(std::move(setup));
    context.run(path, kind);
}

void RunStandardPass(CMainFrame& frame, VIVerozave& view, const std::string& path) {
    // env is moved from, so the callback serves a single call.
    WithCheckWindows(frame, &view, path, [&path](CheckEnvironment& env) {
        CheckScheduledFilesStandard(std::move(env), path);
    });
}

} // namespace

void RegisterScheduledPasses(CMainFrame& frame) {
    RegisterKindPasses(frame, session::Kind::FileContents,
                       {.logged = RunLoggedPass, .standard = RunStandardPass});
}

} // namespace filecontents
