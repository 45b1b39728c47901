/*
 * Carries out the storage work of an add: it decrypts the database to a working copy and encrypts
 * it back, checks and renews its seal in the database index, refreshes its backup copy and opens
 * the backup store that receives file copies. All of this uses one key, one backup folder and one
 * prompter. Access to the index is built afresh for each operation, so no index record is kept
 * here between calls.
 */
#include "filecontents/add/StoreAddStorage.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "ui/Prompter.h"

#include <vector>

namespace filecontents {

namespace {

// Text in which no leading number is found becomes -1, and callers pass that on as the backup
// number without checking it.
int64_t NumberOf(const std::string& text) {
    return platform::ScanLeadingInteger(text).value_or(-1);
}

} // namespace

StoreAddStorage::StoreAddStorage(const crypto::FileKey& key, std::string backupFolder,
                                 ui::Prompter& prompter)
    : key_(key), backupFolder_(std::move(backupFolder)), prompter_(prompter) {}

namespace {

crypto::DatabaseIndexAccess IndexAccessFor(const std::string& backupFolder,
                                           const crypto::FileKey& key, ui::Prompter& prompter) {
    return {crypto::InFolder(backupFolder, crypto::kDatabaseIndexName), key, crypto::IndexIv(),
            crypto::CallFor(crypto::kDatabaseWorkDecryptFile, &prompter)};
}

} // namespace

// Gives nothing in two cases: the index has no record for this database, or the record has no
// backup number. Otherwise the number goes out as text, which openBackupStore and programFilePaths
// turn back into a number with NumberOf.
std::optional<std::string> StoreAddStorage::backupNumber(const std::string& databasePath) {
    const auto record = crypto::FindDatabaseIndexRecord(
        IndexAccessFor(backupFolder_, key_, prompter_), databasePath);
    if (!record)
        return std::nullopt;
    const std::optional<int64_t> number = record->backupNumber();
    if (!number)
        return std::nullopt;
    return platform::FormatInteger(*number);
}

crypto::PlainCopy StoreAddStorage::decryptDatabase(const std::string& databasePath) {
    return crypto::DecryptDatabaseCopy(databasePath, key_,
                                       crypto::CallFor(crypto::kOpenDatabaseDecrypt, &prompter_));
}

void StoreAddStorage::encryptDatabase(const crypto::PlainCopy& workingCopy,
                                      const std::string& databasePath) {
    crypto::EncryptDatabaseCopy(databasePath, workingCopy, key_);
}

// Only the state Changed breaks the seal; whatever other state the check reports counts as
// holding.
bool StoreAddStorage::sealHolds(const std::string& databasePath) {
    return crypto::VerifyDatabaseSeal(IndexAccessFor(backupFolder_, key_, prompter_),
                                      databasePath) != crypto::SealState::Changed;
}

void StoreAddStorage::resealDatabase(const std::string& databasePath) {
    crypto::UpdateDatabaseIndexDigest(IndexAccessFor(backupFolder_, key_, prompter_), databasePath);
}

void StoreAddStorage::refreshBackupCopy(const std::string& databasePath,
                                        const database::BackupCopySettings& copies) {
    database::MakeBackupCopy(IndexAccessFor(backupFolder_, key_, prompter_), databasePath, copies);
}

std::unique_ptr<crypto::BackupAppender>
StoreAddStorage::openBackupStore(const std::string& backupNumber, const std::string& storageText) {
    // Only the exact text "N" selects encrypted copies. Other text, an empty one included, selects
    // plain copies.
    const char letter = storageText == "N" ? crypto::kCopyEncrypted : crypto::kCopyPlain;
    crypto::BackupStoreAccess access{crypto::BackupStoreOf(backupFolder_, NumberOf(backupNumber)),
                                     key_, &prompter_};
    return std::make_unique<crypto::BackupStoreWriter>(std::move(access), letter);
}

// The first two paths depend on the backup number. The database index depends on the folder alone,
// so it is the same for every number.
std::vector<std::string> StoreAddStorage::programFilePaths(const std::string& backupNumber) const {
    const crypto::BackupStore store = crypto::BackupStoreOf(backupFolder_, NumberOf(backupNumber));
    return {store.filePath, store.indexPath,
            crypto::InFolder(backupFolder_, crypto::kDatabaseIndexName)};
}

} // namespace filecontents
