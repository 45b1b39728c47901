#include "database/DatabaseAccess.h"

#include "app/ConfigValues.h"
#include "app/MainFrameState.h"
#include "crypto/StorePaths.h"

namespace database {

BackupCopySettings ReadBackupCopySettings(ui::Prompter& prompter) {
    BackupCopySettings settings;
    settings.keepCopies = app::ReadSwitchSetting(app::Setting::Config2, prompter);
    settings.character = app::ReadTextSetting(app::Setting::Config1, prompter);
    settings.besideDatabase = app::ReadNumberSetting(app::Setting::Config4, prompter) != 0;
    if (!settings.besideDatabase)
        settings.folder = app::ReadTextSetting(app::Setting::Config3, prompter);
    return settings;
}

crypto::DatabaseIndexAccess IndexAccess(const std::string& backupFolder,
                                        const MainFrameState& frame,
                                        std::string_view decryptEntryPoint,
                                        ui::Prompter& prompter) {
    crypto::InstallationPaths paths;
    paths.backupFolder = backupFolder;
    return crypto::DatabaseIndexAccess{crypto::DatabaseIndexPath(paths), frame.m_fileKey,
                                       frame.m_indexIv,
                                       crypto::CallFor(decryptEntryPoint, &prompter)};
}

} // namespace database
