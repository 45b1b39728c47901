#pragma once

#include "store/DatabaseStore.h"

#include <cerrno>
#include <map>
#include <set>
#include <string>

namespace testsupport {

// Stored files kept plain, so a test can read every byte: the "stored" database is copied to its
// working copy and back, the Database Index is a map, and the backup store is a plain file beside
// a plain index, stored with the database through the same journalled commit as the real store.
// Write failures of the store can be injected.
class PlainDatabaseStore : public store::DatabaseStore {
public:
    explicit PlainDatabaseStore(std::string backupFolder)
        : backupFolder_(std::move(backupFolder)) {}

    std::map<std::string, std::string> backupNumbers; // database path -> number
    std::map<std::string, int> reseals;               // database path -> times re-sealed
    std::set<std::string> changed;                    // databases that fail their seal
    // After this many appends the next append fails with failAppendWith (negative: never).
    int failAppendAfter = -1;
    int failAppendWith = ENOSPC;
    // Storing the database fails with ENOSPC; cutting the backup store back fails with EIO.
    bool failEncrypt = false;
    bool failRollback = false;
    // The largest working copy kept in memory; past it the copy goes on in a file on disk.
    uint64_t copyMemoryLimit = crypto::PlainCopy::MemoryLimit();

    std::string storePath(const std::string& number) const;
    std::string indexPath(const std::string& number) const;

    std::optional<std::string> backupNumber(const std::string& databasePath) override;
    store::StoredDatabase open(const std::string& databasePath) override;
    std::optional<store::StoredDatabase> openSealed(const std::string& databasePath) override;
    // Puts the database and the backup index in place as one journalled commit and counts the
    // re-seal; with copies kept, a plain byte copy, as the store makes it once the seal holds.
    store::CommitState commit(store::StoredDatabase& database,
                              const store::BackupCopySettings& copies,
                              crypto::BackupAppender* backup) override;
    std::unique_ptr<crypto::BackupAppender>
    openBackupStore(const std::string& backupNumber, const std::string& storageText) override;
    std::vector<std::string> programFilePaths(const std::string& backupNumber) const override;
    std::string backupFilePath(const std::string& backupNumber) const override {
        return storePath(backupNumber);
    }

private:
    std::string backupFolder_;
    crypto::FileKey unusedKey_{}; // the plain files are never encrypted
};

} // namespace testsupport
