#pragma once

#include "crypto/BackupStore.h"
#include "crypto/PlainCopy.h"
#include "database/BackupCopy.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The store of one database and its backups: the stored database, its Database Index record and
// its backup store, as the operations that read and change them see them. The encrypted store
// stands behind it in the program; tests may put plain files behind it.
namespace filecontents {

class DatabaseStore {
public:
    virtual ~DatabaseStore() = default;

    // Field 2 of the database's Database Index record, the record found by its exact path; empty
    // when the database has no record.
    virtual std::optional<std::string> backupNumber(const std::string& databasePath) = 0;

    // Decrypts the stored database into a new plain working copy. Throws platform::FileError.
    virtual crypto::PlainCopy decryptDatabase(const std::string& databasePath) = 0;
    // Encrypts the working copy over the stored database as one step. Throws platform::FileError.
    virtual void encryptDatabase(const crypto::PlainCopy& workingCopy,
                                 const std::string& databasePath) = 0;
    // Whether the stored database still matches the seal of its Database Index record (a
    // database without a record has no seal to fail). Throws platform::FileError.
    virtual bool sealHolds(const std::string& databasePath) = 0;
    // Writes the seal of the stored database into its Database Index record.
    virtual void resealDatabase(const std::string& databasePath) = 0;
    // Renews the backup database copy from the stored database, which must match its seal.
    virtual void refreshBackupCopy(const std::string& databasePath,
                                   const database::BackupCopySettings& copies) = 0;

    // Opens the database's backup store for one add; storageText "N" encrypts the copies.
    virtual std::unique_ptr<crypto::BackupAppender>
    openBackupStore(const std::string& backupNumber, const std::string& storageText) = 0;
    // The program's files that an add holds open or rewrites, besides the working copy: the
    // backup store named by backupNumber and the Database Index. A walk leaves them out whether
    // or not copies are made.
    virtual std::vector<std::string> programFilePaths(const std::string& backupNumber) const = 0;
};

} // namespace filecontents
