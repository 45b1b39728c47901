/*
 * Finds the backup copy of one file by going from the backup folder to the database's index
 * record, from its backup number to the backup store, and from there to the file's entry. Each
 * step needs the one before it; a missing folder or number ends the search early with the reason
 * in stop.
 */
#include "store/BackupLookup.h"

#include "crypto/DatabaseIndex.h"
#include "store/DatabaseAccess.h"
#include "ui/DamagedFile.h"

namespace store {

BackupCopyOfFile FindBackupCopyOf(const session::StoreContext& store,
                                  const std::string& databasePath, const std::string& filePath,
                                  const BackupLookupOptions& options) {
    BackupCopyOfFile found;
    const std::optional<std::string> backupFolder = store.backupFolder();
    if (!backupFolder) {
        found.stop = BackupCopyOfFile::Stop::NoBackupFolder;
        return found;
    }
    found.backupFolder = *backupFolder;
    const std::optional<crypto::DatabaseIndexRecord> record = crypto::FindDatabaseIndexRecord(
        IndexAccess(*backupFolder, store, options.indexEntryPoint), databasePath);
    // A missing record and a record without a number end in the same stop.
    const std::optional<int64_t> number = record ? record->backupNumber() : std::nullopt;
    if (!number) {
        found.stop = BackupCopyOfFile::Stop::NoBackupNumber;
        return found;
    }
    found.store = crypto::BackupStoreOf(*backupFolder, *number);
    // Runs before the lookup, so the result tells of a missing backup file even if no copy is
    // found.
    found.backupFileMissing = crypto::EnsureBackupStore(
        {found.store, store.key, options.sayMissingBackupFile ? &store.prompter : nullptr});
    const crypto::BackupStoreAccess access{found.store, store.key, &store.prompter};
    try {
        found.copy = crypto::FindBackupCopy(access, filePath);
    } catch (const ui::DamagedFile& damaged) {
        // Damage is passed on unless the caller proves copies by digest. Then its message is kept
        // in storeDamage and the search is repeated on what WholeBackupIndex makes of the index
        // text; an exception from that second search is not caught here.
        if (!options.copyProvedByDigest)
            throw;
        found.storeDamage = damaged.what();
        found.copy = crypto::FindBackupCopy(
            crypto::WholeBackupIndex(found.store, crypto::ReadBackupIndexText(access),
                                     std::nullopt),
            filePath);
    }
    return found;
}

} // namespace store
