/*
 * Connects the file-contents kind to the shell as a table of callbacks: the report view, the
 * component's creation and check, and two scheduled passes. The logged pass gathers its setup from
 * the host and hands a pass object back to the context to run, while the standard pass opens the
 * check windows first and runs inside them. The component callbacks share one source of mount
 * tables and call on it at run time, not at registration.
 */
#include "filecontents/check/FileContentsKindEntries.h"

#include "filecontents/add/QtFilesComponent.h"
#include "filecontents/check/CFileview.h"
#include "filecontents/check/CheckAllFilesCommand.h"
#include "filecontents/check/CompleteFilesComponent.h"
#include "filecontents/check/ScheduledFilePasses.h"
#include "frames/KindPlugIn.h"
#include "schedule/PassHost.h"
#include "ui/StatusBar.h"
#include "windows/FileTypeCache.h"
#include "windows/KindHost.h"

namespace filecontents {

namespace {

// The setup's lambdas hold references to locals here and to the view, so context.run must be done
// with the pass before this function returns.
void RunLoggedPass(LoggedPassContext& context, const std::string& path) {
    KindHost& host = context.host;
    PassHost& view = context.view;
    // Declared before the pass so that it outlives the fileTypeText lambda that refers to it.
    FileTypeCache fileTypes;
    ui::StatusBar& status = host.statusBarProgress();
    LoggedPassSetup setup{
        .store = host.store(),
        .settings = host.settings(),
        .sound = context.sound,
        .fileTypeText =
            [&fileTypes](const std::string& file) {
                return fileTypes.describe(QString::fromStdString(file)).text.toStdString();
            },
        .restore = {host.store(), &status, nullptr, {}, {}},
        .openProgress = {},
        .tray = context.tray,
        .sessionEnding = context.sessionEnding,
        .pluralTotals = context.background,
        .digestWorkers = 0};
    // A background pass leaves openProgress empty, so it has no function with which to open a
    // window.
    if (!context.background)
        setup.openProgress = [&view](const std::string& caption) {
            return OpenCheckProgress(&view.passOwner(), caption);
        };
    LoggedFileContentsPass kind(std::move(setup));
    context.run(path, kind);
}

void RunStandardPass(KindHost& host, PassHost& view, const std::string& path) {
    WithCheckWindows(host, &view.passOwner(), path, [&path](CheckEnvironment& env) {
        CheckScheduledFilesStandard(std::move(env), path);
    });
}

} // namespace

// Both component lambdas keep their own copy of mounts, as they are called after this function has
// returned.
frames::KindPlugIn PlugIn(std::function<platform::MountTable()> mounts) {
    return {.kind = session::Kind::FileContents,
            .reportView = CFileview::Register,
            .componentCreate =
                [mounts](KindHost& host, const session::ComponentContext& run) {
                    CreateFilesComponent(host, mounts, run);
                },
            .componentCheck =
                [mounts](KindHost& host, const session::ComponentContext& run) {
                    const frames::KindRun kindRun = frames::KindRunOf(host);
                    std::optional<platform::MountTable> drives;
                    // The drives are loaded inside the callback, so the dereference below relies
                    // on a true result meaning that the callback ran to its end.
                    if (frames::ReadCheckMachine(kindRun.store, [&] { drives.emplace(mounts()); }))
                        CheckCompleteFilesComponent(run, {.store = kindRun.store,
                                                          .settings = kindRun.settings,
                                                          .drives = *drives});
                },
            .passes = {.logged = RunLoggedPass, .standard = RunStandardPass}};
}

} // namespace filecontents
