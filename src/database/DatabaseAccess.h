#pragma once

#include "crypto/DatabaseIndex.h"
#include "database/BackupCopy.h"
#include "session/StoreContext.h"

#include <optional>
#include <string>
#include <string_view>

namespace session {
class Settings;
}

namespace ui {
class Prompter;
}

// How the commands on databases reach the stored files that every database shares.
namespace database {

// The settings that name backup database copies, read now: keep copies, the character, beside the
// database and their folder. A failed read leaves the setting's default.
BackupCopySettings ReadBackupCopySettings(session::Settings& settings);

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
