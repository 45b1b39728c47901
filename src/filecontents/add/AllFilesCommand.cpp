/*
 * Takes an add of every file on every file system from its dialog to its closing message. The
 * front end shows the dialog, turns back at a stored database that is not empty, counts the files
 * and settles whether backup copies can be made, which may switch them off in the request itself.
 * A separate step turns a backup mode into settings of the add, and the command supplies the
 * criterion and the summary.
 */
#include "filecontents/add/AllFilesCommand.h"

#include "filecontents/select/CriterionLines.h"
#include "platform/FileFacts.h"

namespace filecontents {

bool AllFilesMayProceed(uint64_t bytes, BackupMode& mode, const PrescanContext& context,
                        store::DatabaseStore& storage, ui::Prompter& prompter) {
    if (mode != BackupMode::Backup && mode != BackupMode::EncryptedBackup)
        return true;
    std::string lead;
    if (CopiesPassFatLimit(bytes, context, storage)) {
        lead = kNoLargeFilesLead;
    } else {
        // The comparison below is strict: 1000 bytes with 1000 free still leads to the question,
        // and so do 0 bytes when the free space is unknown.
        const std::optional<uint64_t> free =
            context.freeSpace ? context.freeSpace(context.backupFolder) : std::nullopt;
        // An unknown amount of free space counts as none: the copies could not be placed safely.
        if (bytes < free.value_or(0))
            return true;
        lead = kNoRoomForCopiesLead;
    }
    if (prompter.askYesNo(lead + kAddWithoutCopiesText) != ui::Answer::Yes)
        return false;
    // mode refers to the caller's own variable, so a Yes here changes the backup mode that the
    // request carries on.
    mode = BackupMode::NoBackup;
    return true;
}

void ApplyBackupMode(AddSettings& settings, BackupMode mode) {
    // None leaves whatever backup settings were configured; every other mode overrides both
    // fields.
    if (mode == BackupMode::None)
        return;
    settings.backupFiles = mode != BackupMode::NoBackup;
    settings.storageText = mode == BackupMode::EncryptedBackup ? "N" : "P";
}

AddRequest PrescanAddAllFiles(const CriteriaDialogFunction& dialog, const PrescanContext& context,
                              store::DatabaseStore& storage, ui::Prompter& prompter,
                              const SearchWindowFactory& openSearchWindow) {
    AddCriteria presets;
    presets.backupMode = BackupMode::NoBackup;
    const std::optional<AddCriteria> answer = dialog(presets);
    if (!answer)
        return AddRequest{};
    if (platform::Stat(context.databasePath).size > 0) {
        prompter.inform(kAllFilesAdvice);
        return AddRequest{};
    }

    AddRequest request;
    request.location = std::string(kAllLocations);
    request.notifyNotAddable = answer->notifyNotAddable;
    request.backupMode = answer->backupMode;
    const std::unique_ptr<ui::Progress> window = openSearchWindow();
    const PrescanCounts counts =
        CountCandidates(request, EveryFile(), nullptr, context, storage, prompter, *window);
    if (counts.finished) {
        const bool mayProceed =
            AllFilesMayProceed(counts.bytesToAdd, request.backupMode, context, storage, prompter);
        window->enableProceed(mayProceed);
        // The wait comes first in the condition, so the window stays up for an answer even when
        // Proceed is disabled; the request then ends cancelled whatever that answer is.
        request.cancelled = !(window->waitForAnswer() && mayProceed);
        request.filesToAdd = counts.filesToAdd;
        request.bytesToAdd = counts.bytesToAdd;
        if (!request.cancelled)
            request.record = counts.record;
    }
    window->finish();
    return request;
}

AddCommand AllFilesCommand() {
    AddCommand command;
    command.criterion = EveryFile();
    command.summary = [](const AddRequest&, const AddOutcome& outcome, ui::Prompter& prompter) {
        if (outcome.filesAdded >= 1)
            prompter.inform(CountText(outcome.filesAdded) + " successfully added to the database.");
        else
            prompter.warn(std::string(kAllLocations) + " contains only empty folders.");
    };
    return command; // the unit words of the location command
}

} // namespace filecontents
