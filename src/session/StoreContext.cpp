/*
 * Reads the installation's folders through ReadFolderValue, each call naming its folder and
 * passing the context's prompter. Nothing is cached here, so two calls in one operation read the
 * value twice.
 */
#include "session/StoreContext.h"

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

} // namespace session
