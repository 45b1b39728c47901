#pragma once

#include "crypto/DatabaseIndex.h"

#include <optional>
#include <string>
#include <string_view>

// The backup database copy: a byte copy of a stored database file, kept beside it or in a folder
// of its own. Every writer, reader and deleter of these copies finds them by BackupCopyName.
namespace store {

struct BackupCopySettings {
    bool keepCopies = false;    // Config2 reads 1
    std::string character;      // Config1, the text put into the copy's name
    bool besideDatabase = true; // Config4 is not 0
    std::string folder;         // Config3, used when the copy is not beside the database
};

// Whether the Config1 text can name a copy: not empty, no "/" or NUL, not "." or "..", and not
// what the files that belong to a database append to its path (its companions and components).
bool IsUsableBackupCharacter(std::string_view character);

// The copy's name for the stored file at path: the composed path (path itself, or the folder and
// the file name) with the Config1 text put before the last "." of the file name, or after the file
// name when it has no "." past its first character. Empty when the text is unusable or the name
// would be the stored file itself.
std::optional<std::string> BackupCopyName(std::string_view path,
                                          const BackupCopySettings& settings);

// Where the copy of the registered database at databasePath is written, when copies are kept and
// one may be: the database has a record in the index text, and the name is neither the database
// itself nor a registered database.
std::optional<std::string> BackupCopyTarget(std::string_view indexText,
                                            const std::string& databasePath,
                                            const BackupCopySettings& settings);

// The name of the copy of a list kept beside a registered database (a companion), by
// BackupCopyName; nothing where that name is the list itself or a registered database (or one of
// its attached files), which no copy may take the place of. Writer and reader both find it here.
std::optional<std::string> CompanionCopyName(std::string_view indexText,
                                             const std::string& companionPath,
                                             const BackupCopySettings& settings);

// The copy of the companion at companionPath of the registered database at databasePath that may
// stand in for the companion, whether or not it exists. A list carries no seal of its own, but
// its copy is written by the same commit as the database's copy, so it is proved only while the
// database's copy (a file of its own) still holds the seal of the database's record; nothing
// otherwise. Reads the database's copy whole.
std::optional<std::string> ProvedCompanionCopy(std::string_view indexText,
                                               const std::string& databasePath,
                                               const std::string& companionPath,
                                               const BackupCopySettings& settings);

// Makes or renews the copy of the registered database at databasePath when copies are kept. Only
// a stored file that matches the seal of its record in the index is copied, so a changed database
// never overwrites the copy that could restore it; and no copy is written over a registered
// database or one of its attached files. A copy that cannot or may not be made is not reported,
// as the copy is a convenience: true only when a copy was written.
bool MakeBackupCopy(const crypto::DatabaseIndexAccess& index, const std::string& databasePath,
                    const BackupCopySettings& settings);

// Removes the copy of the stored file when one lies at its name; true when one was removed.
bool RemoveBackupCopy(const std::string& storedPath, const BackupCopySettings& settings);

// Copies the backup copy back over the stored file, atomically. Throws platform::FileError.
void RestoreFromBackupCopy(const std::string& copyPath, const std::string& storedPath);

} // namespace store
