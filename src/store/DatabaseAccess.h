#pragma once

#include "crypto/DatabaseIndex.h"
#include "session/StoreContext.h"
#include "store/BackupCopy.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace session {
class Settings;
}

namespace ui {
class Prompter;
}

// How the commands on databases reach the stored files that every database shares.
namespace store {

// The settings that name backup database copies, read now: keep copies, the character, beside the
// database and their folder. A failed read leaves the setting's default.
BackupCopySettings ReadBackupCopySettings(session::Settings& settings);

// The Database Index in the backup folder, under the store's key and index vector; a missing index
// is handled as the named entry point does (its reference code in the message).
crypto::DatabaseIndexAccess IndexAccess(const std::string& backupFolder,
                                        const session::StoreContext& store,
                                        const crypto::StoreEntryPoint& decryptEntryPoint);

// True when one path is the other or names a file attached to it (a companion or component, by
// the kinds' suffixes), so no new database takes such a name beside an existing one, nor the other
// way round.
bool PathsCollide(std::string_view newPath, std::string_view registeredPath);

// The registered database (a record of the plain index text) that a file written at path would
// overwrite: the database itself or one of its attached files.
std::optional<std::string> RegisteredDatabaseAt(std::string_view path, std::string_view indexText);

// The paths of every record of the Database Index, sorted, for the dialogs that offer a choice of
// database. A failure is reported and gives an empty list.
std::vector<std::string> ListRegisteredDatabases(const session::StoreContext& store);

} // namespace store
