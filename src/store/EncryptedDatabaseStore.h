#pragma once

#include "crypto/DatabaseIndex.h"
#include "session/StoreContext.h"
#include "store/DatabaseStore.h"

#include <string>

namespace store {

// The store of one database and its backups through the encrypted files: the database and its
// working copy, the Database Index in the backup folder, and the backup store. The backup store is
// opened once per run: copies go to the end of the Backup File as they are made, their index lines
// are kept in memory, and the index is stored once, with the database, when the run is kept.
class EncryptedDatabaseStore : public DatabaseStore {
public:
    EncryptedDatabaseStore(const session::StoreContext& store, std::string backupFolder);

    std::optional<std::string> backupNumber(const std::string& databasePath) override;
    StoredDatabase open(const std::string& databasePath) override;
    std::optional<StoredDatabase> openSealed(const std::string& databasePath) override;
    CommitState commit(StoredDatabase& database, const BackupCopySettings& copies,
                       crypto::BackupAppender* backup) override;
    std::unique_ptr<crypto::BackupAppender>
    openBackupStore(const std::string& backupNumber, const std::string& storageText) override;
    std::vector<std::string> programFilePaths(const std::string& backupNumber) const override;
    std::string backupFilePath(const std::string& backupNumber) const override;

private:
    crypto::DatabaseIndexAccess indexAccess() const;
    crypto::StoreCall openCall() const;

    session::StoreContext store_;
    std::string backupFolder_;
};

} // namespace store
