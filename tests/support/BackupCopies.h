#pragma once

#include "crypto/BackupStore.h"

#include <string>

namespace testsupport {

// Puts a copy of the file at path into the store as one committed run of the store's writer: the
// way fixtures lay out copies that an add made earlier. Throws platform::FileError with the store
// as it was.
// Keeps what a run of writer appended: its index goes into place through a commit of its own, as
// an add's goes with its database.
void CommitBackupRun(crypto::BackupAppender& writer, const crypto::BackupStoreAccess& access);

crypto::BackupIndexEntry StoreBackupCopy(const crypto::BackupStoreAccess& access,
                                         const std::string& path, char letter);

// Seals a store a fixture laid down file by file, as an earlier build's store is sealed at its
// bring-up (crypto::BringUpBackupStore): only one whose copies fit its index. Throws
// ui::DamagedFile where they don't.
void BringUpPlantedStore(const crypto::BackupStoreAccess& access);
// Seals the store as it stands anew with the commit of its database as the Database Index now
// records it: for a fixture that writes the database and its record by hand, which no store's
// commit goes with.
void SealStoreWithItsDatabase(const crypto::BackupStoreAccess& access);

} // namespace testsupport
