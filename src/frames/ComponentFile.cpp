/*
 * Commits a finished component with its companions and a new index record, and extends a walk's
 * skip list with the working copies of a complete system and its components. The two functions
 * share no state.
 */
#include "frames/ComponentFile.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/Md5.h"
#include "crypto/StorePaths.h"
#include "platform/CanonicalPath.h"
#include "platform/FileFacts.h"

namespace frames {

store::CommitState FinishComponentFile(store::StoredDatabase& component,
                                       const session::Component& part,
                                       const crypto::DatabaseIndexAccess& index,
                                       const store::BackupCopySettings& copies,
                                       const std::vector<store::StoredDatabase*>& companions,
                                       platform::FileTime created) {
    store::StoredDatabase::CommitExtras extras;
    // These are borrowed pointers: the caller's databases must live until the commit below
    // returns.
    extras.companions = companions;
    // The seal written here is replaced, in the same commit, by that of the new version.
    extras.newRecord =
        crypto::FormatDatabaseIndexRecord(component.path(), std::nullopt, part.letter, created,
                                          crypto::MD5Hex(crypto::MD5OfBytes("", 0)));
    return component.commit(index, copies, extras);
}

platform::WalkOptions WalkBesideTheRun(platform::WalkOptions walk,
                                       const std::string& completeSystemPath) {
    // The walk spells a path from its drive's mount point, through no symlink.
    const std::string folder(platform::DirName(completeSystemPath));
    // Only the folder is made canonical, and the last name stays as given. With /link leading to
    // /data, /link/a becomes /data/a. Where no canonical folder is found, the given spelling is
    // used.
    const std::string spelt = platform::JoinPath(platform::CanonicalFolder(folder).value_or(folder),
                                                 platform::BaseName(completeSystemPath));
    walk.skipNames.insert(crypto::DatabaseWorkingCopyName(spelt));
    // Component paths are built from the same spelling, so their working copy names follow the
    // folder the walk sees.
    for (const std::string& component : session::ComponentPaths(spelt))
        walk.skipNames.insert(crypto::DatabaseWorkingCopyName(component));
    return walk;
}

} // namespace frames
