/*
 * Turns the requests of a run on one database into calls on the encrypted files, adding little but
 * the key, the vector, the prompter and the paths under one backup folder. A backup number leaves
 * here as text, and comes back as text to pick the store that copies are appended to. The appender
 * made for that store is then handed to commit together with the opened database, so that both are
 * stored as one.
 */
#include "store/EncryptedDatabaseStore.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "store/OpenForWork.h"
#include "ui/DamagedFile.h"
#include "ui/Prompter.h"

#include <vector>

namespace store {

namespace {

// Text that gives no leading integer becomes -1, so a bad number raises no error here: the callers
// go on to build paths for store -1.
int64_t NumberOf(const std::string& text) {
    return platform::ScanLeadingInteger(text).value_or(-1);
}

} // namespace

EncryptedDatabaseStore::EncryptedDatabaseStore(const session::StoreContext& store,
                                               std::string backupFolder)
    : store_(store), backupFolder_(std::move(backupFolder)) {}

crypto::DatabaseIndexAccess EncryptedDatabaseStore::indexAccess() const {
    return {crypto::InFolder(backupFolder_, crypto::kDatabaseIndexName), store_.key, store_.indexIv,
            crypto::CallFor(crypto::kDatabaseWorkDecryptFile, &store_.prompter)};
}

// A missing record and a record without a number both come back as nothing, so the caller can't
// tell them apart.
std::optional<std::string> EncryptedDatabaseStore::backupNumber(const std::string& databasePath) {
    const auto record = crypto::FindDatabaseIndexRecord(indexAccess(), databasePath);
    if (!record)
        return std::nullopt;
    const std::optional<int64_t> number = record->backupNumber();
    if (!number)
        return std::nullopt;
    return platform::FormatInteger(*number);
}

// The entry point is also the default of OpenNeeds::copyEntryPoint, so open and openSealed decrypt
// under the same one.
crypto::StoreCall EncryptedDatabaseStore::openCall() const {
    return crypto::CallFor(crypto::kOpenDatabaseDecrypt, &store_.prompter);
}

// Skips the steps of OpenForWork: no pending commit is finished first, and no record or seal is
// looked at.
StoredDatabase EncryptedDatabaseStore::open(const std::string& databasePath) {
    return StoredDatabase(databasePath, store_.key, openCall());
}

std::optional<StoredDatabase> EncryptedDatabaseStore::openSealed(const std::string& databasePath) {
    std::optional<OpenedDatabase> opened =
        OpenForWork(store_, databasePath,
                    OpenNeeds{.record = false,
                              .copy = OpenNeeds::Copy::Change,
                              .backupFolder = backupFolder_,
                              .offerIndexRepair = false},
                    [this](OpenStop stop, const platform::FileError* error) {
                        // Both throws leave OpenForWork through the teller. With the folder given
                        // and neither record nor number required, a broken seal is the one stop
                        // that returns quietly.
                        if (error)
                            throw *error;
                        if (stop == OpenStop::IndexDamaged)
                            throw ui::DamagedFile(indexAccess().indexPath);
                    });
    if (!opened)
        return std::nullopt; // changed: it no longer matches its seal
    // Copy::Change guarantees that stored is filled whenever the open succeeds.
    return std::move(opened->stored);
}

CommitState EncryptedDatabaseStore::commit(StoredDatabase& database,
                                           const BackupCopySettings& copies,
                                           crypto::BackupAppender* backup) {
    return database.commit(indexAccess(), copies, backup);
}

std::unique_ptr<crypto::BackupAppender>
EncryptedDatabaseStore::openBackupStore(const std::string& backupNumber,
                                        const std::string& storageText) {
    // Only the exact text "N" encrypts; "n" or anything else gives plain copies.
    const char letter = storageText == "N" ? crypto::kCopyEncrypted : crypto::kCopyPlain;
    crypto::BackupStoreAccess access{crypto::BackupStoreOf(backupFolder_, NumberOf(backupNumber)),
                                     store_.key, &store_.prompter};
    return std::make_unique<crypto::BackupStoreWriter>(std::move(access), letter);
}

std::vector<std::string>
EncryptedDatabaseStore::programFilePaths(const std::string& backupNumber) const {
    // Built from the same folder and number as in openBackupStore, so the paths left out of a walk
    // are those of the store being written.
    const crypto::BackupStore store = crypto::BackupStoreOf(backupFolder_, NumberOf(backupNumber));
    const std::string index = crypto::InFolder(backupFolder_, crypto::kDatabaseIndexName);
    // The add rewrites the index's last good copy with the index itself.
    return {store.filePath, store.indexPath, store.sealPath, index,
            crypto::DatabaseIndexCopyPath(index)};
}

std::string EncryptedDatabaseStore::backupFilePath(const std::string& backupNumber) const {
    return crypto::BackupFilePath(backupFolder_, NumberOf(backupNumber));
}

} // namespace store
