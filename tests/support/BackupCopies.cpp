#include "support/BackupCopies.h"

#include "crypto/PreparedCommit.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"

namespace testsupport {

void CommitBackupRun(crypto::BackupAppender& writer, const crypto::BackupStoreAccess& access) {
    crypto::PreparedCommit commit(platform::DirName(access.store.indexPath));
    writer.prepareInto(commit);
    commit.commit();
}

crypto::BackupIndexEntry StoreBackupCopy(const crypto::BackupStoreAccess& access,
                                         const std::string& path, char letter) {
    crypto::BackupStoreWriter writer(access, letter);
    const platform::OpenedFile source = platform::OpenRegularForRead(path);
    try {
        const crypto::BackupIndexEntry entry =
            writer.append(source.fd.get(), path, source.facts.size);
        CommitBackupRun(writer, access);
        return entry;
    } catch (...) {
        writer.rollback();
        throw;
    }
}

void BringUpPlantedStore(const crypto::BackupStoreAccess& access) {
    crypto::PreparedCommit commit(std::string(platform::DirName(access.store.indexPath)));
    crypto::BringUpBackupStore(access.store, access.key, commit);
    commit.commit();
}

} // namespace testsupport
