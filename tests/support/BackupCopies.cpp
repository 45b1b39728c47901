#include "support/BackupCopies.h"

#include "platform/SafeFile.h"

namespace testsupport {

crypto::BackupIndexEntry StoreBackupCopy(const crypto::BackupStoreAccess& access,
                                         const std::string& path, char letter) {
    crypto::BackupStoreWriter writer(access, letter);
    const platform::OpenedFile source = platform::OpenRegularForRead(path);
    try {
        const crypto::BackupIndexEntry entry =
            writer.append(source.fd.get(), path, source.facts.size);
        writer.commit();
        return entry;
    } catch (...) {
        writer.rollback();
        throw;
    }
}

} // namespace testsupport
