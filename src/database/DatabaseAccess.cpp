#include "database/DatabaseAccess.h"

#include "crypto/StorePaths.h"
#include "platform/FileFacts.h"
#include "session/ConfigValues.h"

namespace database {

BackupCopySettings ReadBackupCopySettings(ui::Prompter& prompter) {
    BackupCopySettings settings;
    settings.keepCopies =
        session::ReadSwitchSetting(session::Setting::BackupEachDatabase, prompter);
    settings.character = session::ReadTextSetting(session::Setting::BackupCharacter, prompter);
    settings.besideDatabase =
        session::ReadNumberSetting(session::Setting::BackupBesideDatabase, prompter) != 0;
    if (!settings.besideDatabase)
        settings.folder =
            session::ReadTextSetting(session::Setting::BackupDatabaseFolder, prompter);
    return settings;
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
    if (!install || install->empty() || install->front() != '/')
        return {};
    std::string databases = crypto::InFolder(*install, "Databases");
    return isFolder(databases) ? databases : std::string();
}

} // namespace database
