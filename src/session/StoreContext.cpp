#include "session/StoreContext.h"

#include "crypto/StorePaths.h"
#include "session/ConfigValues.h"

namespace session {

std::optional<std::string> StoreContext::installFolder() const {
    return ReadFolderValue(Folder::Install, prompter);
}

std::optional<std::string> StoreContext::backupFolder() const {
    return ReadFolderValue(Folder::BackupFiles, prompter);
}

std::optional<std::string> StoreContext::changedFilesFolder() const {
    return ReadFolderValue(Folder::ChangedFiles, prompter);
}

std::optional<std::string> StoreContext::scheduleFolder() const {
    return ReadFolderValue(Folder::CheckingSchedule, prompter);
}

std::optional<std::string> StoreContext::databaseIndexPath() const {
    const std::optional<std::string> folder = backupFolder();
    if (!folder)
        return std::nullopt;
    return crypto::InFolder(*folder, crypto::kDatabaseIndexName);
}

} // namespace session
