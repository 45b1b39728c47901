/*
 * Supplies the windows and questions for creating a complete-system database, and the plug-in
 * entry that offers its creation and check. RunCreation makes the progress window first and passes
 * the creation driver two callbacks: one asks for the choices and runs the pre-scan, the other
 * shows the window. The pre-scan's counts and record travel back through CreationChoices, while an
 * empty result ends the creation. The drives to scan come from a function, so they are read when
 * the choices begin and not at registration.
 */
#include "completesystem/CCompadding.h"
#include "completesystem/CCompcreate.h"
#include "completesystem/CompleteSystemCheck.h"
#include "completesystem/CompleteSystemCheckEntries.h"
#include "completesystem/CompleteSystemCreation.h"
#include "completesystem/CompleteSystemCreationEntries.h"
#include "filecontents/add/AddLocationCommand.h"
#include "filecontents/add/FilesComponent.h"
#include "frames/FrameCheckWindows.h"
#include "frames/KindPlugIn.h"
#include "platform/MountTable.h"
#include "store/BackupCopy.h"
#include "store/DatabaseAccess.h"
#include "store/EncryptedDatabaseStore.h"
#include "windows/KindHost.h"

#include <algorithm>
#include <memory>

namespace completesystem {

namespace {

constexpr const char* kWindowTitle = "Creating Complete System Database: ";

// CCompcreate, the pre-scan in the "Searching..." window, its questions and the wait for Proceed;
// nothing when the user ended the creation there.
std::optional<CreationChoices> ChooseAndPrescan(KindHost& host, const std::string& path,
                                                const platform::MountTable& mounts) {
    const session::StoreContext store = host.store();
    const std::optional<std::string> backupFolder = store.backupFolder();
    // No backup folder gives the same empty result as a cancelled dialog, so the driver has one
    // case to handle for both.
    if (!backupFolder)
        return std::nullopt;
    store::EncryptedDatabaseStore storage(store, *backupFolder);
    // The dialog lives only while it is shown, as a name dialog does: it, and a help window
    // opened from it, are gone before the pre-scan starts.
    const filecontents::CriteriaDialogFunction choose =
        [&](const filecontents::AddCriteria& shown) {
            CCompcreate dialog(&host.ownerWindow());
            return filecontents::ShowingDialog(dialog, &host.ownerWindow(), store.prompter,
                                               {})(shown);
        };
    const filecontents::AddRequest request = filecontents::PrescanCompleteSystem(
        choose, filecontents::MachinePrescanContext(path, *backupFolder, host.settings(), mounts),
        store::ReadBackupCopySettings(host.settings()), storage, store.prompter,
        filecontents::SearchWindowIn(&host.ownerWindow(), host.themedProgressBars()));
    // Checked before the counts are used, so a pre-scan broken off never passes on partial numbers
    // as choices.
    if (request.cancelled)
        return std::nullopt;
    // A backup mode below zero counts as no copies: -1 becomes 0, while 1 and 2 pass unchanged.
    return CreationChoices{.backupChoice = std::max(0, static_cast<int>(request.backupMode)),
                           .preScanFiles = request.filesToAdd,
                           .preScanBytes = request.bytesToAdd,
                           .preScanRecord = request.record};
}

void RunCreation(KindHost& host, const std::string& path,
                 const std::function<platform::MountTable()>& drives) {
    // Owned here, so the window outlives the whole creation; the driver and the showWindow
    // callback only refer to it.
    const std::unique_ptr<ProgressWindow> window = frames::OpenKindWindow(
        host, frames::WindowOf<CCompadding>(kWindowTitle), &host.ownerWindow(), path);
    // The context holds the store by reference, so this local has to last until the driver
    // returns.
    const session::StoreContext store = host.store();
    CreateCompleteSystemDatabase(path, {.store = store,
                                        .settings = host.settings(),
                                        .kinds = host.kindEntryPoints(),
                                        .progress = *window,
                                        .choose =
                                            [&] {
                                                // Kept in a local because ChooseAndPrescan takes the
                                                // table by reference and uses it throughout the
                                                // pre-scan.
                                                const platform::MountTable mounts = drives();
                                                return ChooseAndPrescan(host, path, mounts);
                                            },
                                        .showWindow = [&] { window->showProgress(); }});
}

} // namespace

// The create entry keeps its own copy of mounts, so the plug-in can outlive this call. The
// function must not be empty: calling an empty one throws std::bad_function_call once the choices
// begin.
frames::KindPlugIn PlugIn(std::function<platform::MountTable()> mounts) {
    return {.kind = session::Kind::CompleteSystem,
            .create = [mounts](KindHost& host,
                               const std::string& path) { RunCreation(host, path, mounts); },
            .check = RunCompleteSystemCheck};
}

} // namespace completesystem
