#pragma once

#include "crypto/BackupStore.h"
#include "store/BackupCopy.h"
#include "store/StoredDatabase.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The store of one database and its backups: the stored database, its Database Index record and
// its backup store, as the operations that read and change them see them (adds now; removal and
// checks too). The encrypted store stands behind it in the program; tests may put plain files
// behind it.
namespace store {

class DatabaseStore {
public:
    virtual ~DatabaseStore() = default;

    // Field 2 of the database's Database Index record, the record found by its exact path; empty
    // when the database has no record. Throws ui::DamagedFile when the index holds no whole
    // record of it but lines that do not read whole (crypto::FindDatabaseIndexRecord).
    virtual std::optional<std::string> backupNumber(const std::string& databasePath) = 0;

    // Opens the stored database to read it, whether or not it matches its seal. Throws
    // platform::FileError.
    virtual StoredDatabase open(const std::string& databasePath) = 0;
    // Opens the stored database for a change when it still matches the seal of its Database
    // Index record (a database without a record has no seal to fail); nothing when it has
    // changed. Throws platform::FileError, and ui::DamagedFile as backupNumber does.
    virtual std::optional<StoredDatabase> openSealed(const std::string& databasePath) = 0;
    // Stores the opened database's copy over the stored file with its record re-sealed from the
    // new file, when copies are kept the backup database copy renewed from it, and with backup
    // the index of the copies the run appended, as one commit. Throws platform::FileError with
    // all of them as they were.
    virtual CommitState commit(StoredDatabase& database, const BackupCopySettings& copies,
                               crypto::BackupAppender* backup) = 0;

    // Opens the database's backup store for one add; storageText "N" encrypts the copies.
    virtual std::unique_ptr<crypto::BackupAppender>
    openBackupStore(const std::string& backupNumber, const std::string& storageText) = 0;
    // The program's files that an add holds open or rewrites, besides the working copy: the
    // backup store named by backupNumber and the Database Index. A walk leaves them out whether
    // or not copies are made.
    virtual std::vector<std::string> programFilePaths(const std::string& backupNumber) const = 0;
    // The Backup File of the backup store named by backupNumber.
    virtual std::string backupFilePath(const std::string& backupNumber) const = 0;
};

} // namespace store
