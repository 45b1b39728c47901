#include "frames/CreationSteps.h"

#include "session/StoreContext.h"
#include "store/DatabaseAccess.h"
#include "ui/Progress.h"

namespace frames {

std::optional<CreationCommitPlace> CreationCommitPlaceOf(const session::StoreContext& store,
                                                         session::Settings& settings) {
    const std::optional<std::string> backupFolder = store.backupFolder();
    if (!backupFolder)
        return std::nullopt;
    return CreationCommitPlace{
        store::IndexAccess(*backupFolder, store, crypto::kComponentDecryptFile),
        store::ReadBackupCopySettings(settings)};
}

void ShowCreationComplete(ui::Progress& window, const std::vector<int>& fields, int statusId,
                          int markId) {
    ui::ShowCompletion(window, {.fields = fields, .emptiedId = statusId, .markId = markId});
}

void AwaitCreationOk(ui::Progress& window) {
    window.enableCancel(false);
    // A press made once the creation could no longer stop (its commit, a component that runs to
    // its end) is no answer: only OK ends the wait.
    window.checkCancel();
    window.enableProceed(true);
    window.waitForAnswer();
    window.finish();
}

} // namespace frames
