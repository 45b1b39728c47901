/*
 * Gathers what the database commands need from the session: the backup copy settings, access to
 * the Database Index and a start folder for the file dialogs. Each function builds its result
 * afresh on every call and keeps nothing between calls.
 */
#include "database/DatabaseAccess.h"

#include "crypto/StorePaths.h"
#include "platform/FileFacts.h"
#include "session/ConfigValues.h"
#include "session/Settings.h"

namespace database {

BackupCopySettings ReadBackupCopySettings(session::Settings& settings) {
    BackupCopySettings copies;
    copies.keepCopies = settings.isOn(session::Setting::BackupEachDatabase);
    copies.character = settings.text(session::Setting::BackupCharacter);
    copies.besideDatabase = settings.number(session::Setting::BackupBesideDatabase) != 0;
    // The folder setting is read only when copies go elsewhere; otherwise the folder field keeps
    // its default.
    if (!copies.besideDatabase)
        copies.folder = settings.text(session::Setting::BackupDatabaseFolder);
    return copies;
}

crypto::DatabaseIndexAccess IndexAccess(const std::string& backupFolder,
                                        const session::StoreContext& store,
                                        const crypto::StoreEntryPoint& decryptEntryPoint) {
    crypto::InstallationPaths paths;
    paths.backupFolder = backupFolder;
    return crypto::DatabaseIndexAccess{crypto::DatabaseIndexPath(paths), store.key, store.indexIv,
                                       crypto::CallFor(decryptEntryPoint, &store.prompter)};
}

std::string DatabaseDialogFolder(const std::string& lastDatabaseFolder) {
    const auto isFolder = [](const std::string& path) {
        const auto facts = platform::TryStat(path);
        return facts && facts->kind == platform::FileKind::Directory;
    };
    if (!lastDatabaseFolder.empty() && isFolder(lastDatabaseFolder))
        return lastDatabaseFolder;
    const auto install =
        session::ReadConfigValueQuietly(session::FolderValueName(session::Folder::Install));
    // A relative value such as "opt/app" would be looked up from the working directory, so it
    // counts as no installation folder, as a missing or empty one does.
    if (!install || install->empty() || install->front() != '/')
        return {};
    std::string databases = crypto::InFolder(*install, "Databases");
    return isFolder(databases) ? databases : std::string();
}

} // namespace database
