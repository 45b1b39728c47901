#include "frames/ComponentFile.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/Md5.h"

namespace frames {

store::CommitState FinishComponentFile(store::StoredDatabase& component,
                                       const session::Component& part,
                                       const crypto::DatabaseIndexAccess& index,
                                       const store::BackupCopySettings& copies,
                                       const std::vector<store::StoredDatabase*>& companions,
                                       platform::FileTime created) {
    store::StoredDatabase::CommitExtras extras;
    extras.companions = companions;
    // The seal written here is replaced, in the same commit, by that of the new version.
    extras.newRecord =
        crypto::FormatDatabaseIndexRecord(component.path(), std::nullopt, part.letter, created,
                                          crypto::MD5Hex(crypto::MD5OfBytes("", 0)));
    return component.commit(index, copies, extras);
}

} // namespace frames
