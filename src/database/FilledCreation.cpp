#include "database/FilledCreation.h"

#include "database/DeleteDatabase.h"
#include "platform/FileError.h"
#include "session/StoreContext.h"
#include "store/DatabaseAccess.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <optional>

namespace database {

std::optional<CreationCommitTarget> CreationCommitTargetOf(const session::StoreContext& store,
                                                           session::Settings& settings) {
    const std::optional<std::string> backupFolder = store.backupFolder();
    if (!backupFolder)
        return std::nullopt;
    return CreationCommitTarget{
        store::IndexAccess(*backupFolder, store, crypto::kComponentDecryptFile),
        store::ReadBackupCopySettings(settings)};
}

CreationResult RunFilledCreation(const std::string& path, session::Kind kind,
                                 const session::StoreContext& store, session::Settings& settings,
                                 ui::Progress& progress, const FilledCreation& creation) {
    // Whatever way the creation ends short, the plain copies go first, then every file made.
    const auto endShort = [&](CreationResult result) {
        if (creation.dropPlainCopies)
            creation.dropPlainCopies();
        CleanUpCreation(path, kind, store, settings);
        progress.finish();
        return result;
    };
    const std::optional<CreationCommitTarget> target = CreationCommitTargetOf(store, settings);
    if (!target)
        return endShort(CreationResult::Failed);
    try {
        if (!creation.fill(*target))
            return endShort(CreationResult::Cancelled);
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
        return endShort(CreationResult::Failed);
    }
    if (creation.completeMark)
        progress.setStatusIconAt(*creation.completeMark, ui::Progress::StatusIcon::Complete);
    else
        progress.setStatusIcon(ui::Progress::StatusIcon::Complete);
    for (const int field : creation.completeFields)
        progress.setText(field, std::string(kCreationCompleteText));
    progress.enableCancel(false);
    progress.enableProceed(true);
    progress.waitForAnswer();
    progress.finish();
    return CreationResult::Created;
}

} // namespace database
