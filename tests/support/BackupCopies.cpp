/*
 * Fills, brings up and seals backup stores for tests. Storing and bringing up prepare their work
 * into a PreparedCommit made for the folder of the store's index and then commit it, while sealing
 * writes the seal file directly.
 */
#include "support/BackupCopies.h"

#include "crypto/PreparedCommit.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"

namespace testsupport {

void CommitBackupRun(crypto::BackupAppender& writer, const crypto::BackupStoreAccess& access) {
    crypto::PreparedCommit commit(platform::DirName(access.store.indexPath));
    // The database stays as its record seals it.
    writer.prepareInto(commit, crypto::RecordedDatabaseSeal(access.store, access.key));
    commit.commit();
}

crypto::BackupIndexEntry StoreBackupCopy(const crypto::BackupStoreAccess& access,
                                         const std::string& path, char letter) {
    crypto::BackupStoreWriter writer(access, letter);
    // Size and content come from this one open file, so both belong to the same file even if the
    // path changes.
    const platform::OpenedFile source = platform::OpenRegularForRead(path);
    try {
        const crypto::BackupIndexEntry entry =
            writer.append(source.fd.get(), path, source.facts.size);
        CommitBackupRun(writer, access);
        return entry;
    } catch (...) {
        // Reached when the append or the commit throws; the writer is rolled back before the test
        // sees the exception.
        writer.rollback();
        throw;
    }
}

void BringUpPlantedStore(const crypto::BackupStoreAccess& access) {
    crypto::PreparedCommit commit(std::string(platform::DirName(access.store.indexPath)));
    crypto::BringUpBackupStore(access.store, access.key, commit);
    commit.commit();
}

// The seal is built from the index text, the stored length derived from it, the store's file and
// the database seal in the record, all as they are now, so call this after the last change to
// them.
void SealStoreWithItsDatabase(const crypto::BackupStoreAccess& access) {
    const std::string text = crypto::ReadBackupIndexText(access);
    const platform::OpenedFile file = platform::OpenRegularForRead(access.store.filePath);
    crypto::WriteSealFile(
        access.store.sealPath,
        crypto::BackupStoreSeal(
            access.store, access.key, text,
            crypto::StoredLengthOf(crypto::WholeBackupIndex(access.store, text, std::nullopt)),
            file.fd.get(), crypto::RecordedDatabaseSeal(access.store, access.key)));
}

} // namespace testsupport
