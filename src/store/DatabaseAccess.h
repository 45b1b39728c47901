#pragma once

#include "crypto/DatabaseIndex.h"
#include "session/StoreContext.h"
#include "store/BackupCopy.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace session {
class Settings;
struct Component;
} // namespace session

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

// A complete system's component found by its record after the complete system's own.
struct ComponentRecord {
    size_t line; // its index among the lines
    const session::Component* component;
    bool spoilt = false; // the line stands at the component's place but does not read whole
};

// Whether a file is on disk at the path, a component's file (a symlink counts, and is not
// followed).
using ComponentFileFound = std::function<bool(const std::string& path)>;

// The records of the components that follow the record at lines[head] when it heads a complete
// system (a backup number), in the order of the components, each with its letter after the
// complete system's path; a component whose record is missing is passed over. None after a record
// with a kind letter or a line that is no record. Lines that do not read whole (a spoilt record
// may take two) stand for the records of the components before a later component's record that
// follows them, so one spoilt record does not hide its family; with none after them, and
// fileFound given, for those of the components whose files are on disk. A spoilt line that shows
// the path of none of those components ends the family.
std::vector<ComponentRecord> ComponentRecordsAfter(std::span<const std::string_view> lines,
                                                   size_t head,
                                                   const ComponentFileFound& fileFound = {});

// The lines of the index that are records of its complete systems' components, in order: the one
// rule by which every list tells a component, offered only inside its complete system, from a
// database of its own.
std::vector<size_t> ComponentLines(std::span<const std::string_view> lines);

// The complete system whose component the record of path is, in the plain index text; none when
// path is a database of its own or has no record.
std::optional<std::string> CompleteSystemOfComponent(std::string_view indexText,
                                                     std::string_view path);

// The paths of every record of the Database Index but its complete systems' components, sorted,
// for the dialogs that offer a choice of database. A failure is reported and gives an empty list.
std::vector<std::string> ListRegisteredDatabases(const session::StoreContext& store);

} // namespace store
