#pragma once

#include "crypto/DatabaseIndex.h"
#include "database/BackupCopy.h"
#include "session/StoreContext.h"

#include <optional>
#include <string>
#include <string_view>

namespace ui {
class Prompter;
}

// How the commands on databases reach the stored files that every database shares.
namespace database {

// The settings that name backup database copies, read now: Config2 (keep copies), Config1 (the
// character), Config4 (beside the database) and Config3 (their folder). A failed read shows
// "Registry error." and the setting's default stands.
BackupCopySettings ReadBackupCopySettings(ui::Prompter& prompter);

// The Database Index in the backup folder, under the store's key and index vector; a missing index
// is handled as the named entry point does (its reference code in the message).
crypto::DatabaseIndexAccess IndexAccess(const std::string& backupFolder,
                                        const session::StoreContext& store,
                                        const crypto::StoreEntryPoint& decryptEntryPoint);

// Where the Create and Open dialogs start: the folder a database was last created or opened in
// this session, else the installation's "Databases" folder; empty when neither is a folder (the
// dialogs never fall back on the folder the program was started from).
std::string DatabaseDialogFolder(const std::string& lastDatabaseFolder);

} // namespace database
