#pragma once

#include "crypto/DatabaseIndex.h"
#include "filecontents/add/DatabaseStore.h"
#include "session/StoreContext.h"

#include <string>

namespace filecontents {

// The store of one database and its backups through the encrypted files: the database and its
// working copy, the Database Index in the backup folder, and the backup store. The backup store is
// opened once per run: copies go to the end of the Backup File as they are made, their index lines
// are kept in memory, and the index is stored once, when the run is kept.
class EncryptedDatabaseStore : public DatabaseStore {
public:
    EncryptedDatabaseStore(const session::StoreContext& store, std::string backupFolder);

    std::optional<std::string> backupNumber(const std::string& databasePath) override;
    crypto::PlainCopy decryptDatabase(const std::string& databasePath) override;
    void encryptDatabase(const crypto::PlainCopy& workingCopy,
                         const std::string& databasePath) override;
    bool sealHolds(const std::string& databasePath) override;
    void resealDatabase(const std::string& databasePath) override;
    void refreshBackupCopy(const std::string& databasePath,
                           const database::BackupCopySettings& copies) override;
    std::unique_ptr<crypto::BackupAppender>
    openBackupStore(const std::string& backupNumber, const std::string& storageText) override;
    std::vector<std::string> programFilePaths(const std::string& backupNumber) const override;

private:
    crypto::DatabaseIndexAccess indexAccess() const;

    session::StoreContext store_;
    std::string backupFolder_;
};

} // namespace filecontents
