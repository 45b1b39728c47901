#pragma once

#include "crypto/BackupStore.h"
#include "crypto/EncryptedFile.h"
#include "session/StoreContext.h"

#include <optional>
#include <string>

// The backup copy of one file of a database: the database's Database Index record, the backup
// number it carries, the backup store of that number and the copy the store lists for the file.
// Every reader of a file's copy (the restore, the file analysis) finds it this one way.
namespace store {

struct BackupCopyOfFile {
    enum class Stop {
        None,
        NoBackupFolder, // the settings' reader has said why
        NoBackupNumber, // no record, or one whose backup number does not read: never another
                        // database's store
    };
    Stop stop = Stop::None;
    std::string backupFolder;
    crypto::BackupStore store;      // set once the number is read
    bool backupFileMissing = false; // the Backup File was missing and is made again, empty: the
                                    // copies it held are gone, and its index lists none now
    std::optional<crypto::BackupCopyLocation> copy; // none when the store lists no copy
    // With BackupLookupOptions::copyProvedByDigest: the sentence naming the file at fault where
    // the store did not prove, the copy then being found by the index's word alone.
    std::optional<std::string> storeDamage;
};

struct BackupLookupOptions {
    // How the Database Index is decrypted (its reference code when it is missing).
    crypto::StoreEntryPoint indexEntryPoint = crypto::kDatabaseWorkDecryptFile;
    // Whether a missing Backup File is said through the store's prompter here, or left to the
    // caller, which decides whether to go on.
    bool sayMissingBackupFile = false;
    // Whether a copy is still found by the index's word where the store does not prove (its seal,
    // index or Backup File damaged): for a caller that proves the copy itself, by the digest its
    // database records, and names the damage otherwise (BackupCopyOfFile::storeDamage).
    bool copyProvedByDigest = false;
};

// The backup copy of filePath in the database at databasePath. Throws platform::FileError when a
// missing Backup File cannot be made again, and ui::DamagedFile when the Database Index no longer
// gives the database's record (crypto::FindDatabaseIndexRecord) or the store's index does not
// read whole: no copy either gives can be trusted to be the file's.
BackupCopyOfFile FindBackupCopyOf(const session::StoreContext& store,
                                  const std::string& databasePath, const std::string& filePath,
                                  const BackupLookupOptions& options = {});

} // namespace store
