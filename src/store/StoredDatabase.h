#pragma once

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PlainCopy.h"
#include "crypto/PreparedCommit.h"
#include "platform/FileError.h"
#include "store/BackupCopy.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One stored database opened for a change (by the open step, store::OpenForWork, once it has
// passed its seal test): it is decrypted once into a plain copy (in memory unless its size
// forbids), lines are read from and appended to that copy, and the commit encrypts it back,
// re-seals its record in the Database Index from the new file and renews the backup database copy
// from it, all put in place together by one journalled commit: a run cut short anywhere leaves the
// old three or, once the next start has finished them, the new three. The plain copy wipes itself
// whatever way the object is left, so no error path leaves it behind.
namespace store {

using CommitState = crypto::CommitState;

// The seal file that a commit with companions writes beside the database at path, with its backup
// copy (crypto::CompanionSealFile); the open step takes a list only as it seals it.
std::string CompanionSealPath(const std::string& databasePath);

class StoredDatabase {
public:
    // Decrypts the stored database at path. A missing file that call allows opens empty. Throws
    // platform::FileError; nothing is written back then. storedPath names the file actually read
    // and written when it is not path itself (its backup copy); the vector is always path's.
    StoredDatabase(std::string path, const crypto::FileKey& key, const crypto::StoreCall& call,
                   std::string storedPath = {});
    // Takes over a plain copy of the stored database at path that was read some other way; the
    // commit encrypts it under key.
    StoredDatabase(std::string path, crypto::PlainCopy copy, const crypto::FileKey& key);
    // Decrypts a stored file kept under the vector given rather than its own path's: a list beside
    // a database under the index vector. It has no record of its own; it is committed alone, or as
    // a companion of its database's commit.
    StoredDatabase(std::string path, const crypto::Iv& iv, const crypto::FileKey& key,
                   const crypto::StoreCall& call);

    const std::string& path() const { return path_; }
    // The plain copy, until the commit, or appends encrypted alone, let it go.
    const crypto::PlainCopy& plainCopy() const;
    std::string readAll() const { return plainCopy().readAll(); }

    // Appends whole lines. A copy whose last line lacks its line end gets one first, so the new
    // lines never run into it. One that fails leaves the copy at its last whole line and throws;
    // a copy that can't be cut back throws that error instead, as its last line is torn.
    void append(std::string_view lines);
    // The same, handing the lines' own buffer on rather than copying it again where the lines are
    // encrypted as appended; returns empty room to gather the next lines in.
    std::string appendTaking(std::string lines);
    // Encrypts the copy as it is now, and each append from now on, so that the commit has little
    // left to do. Only an optimisation: where it can't be done, or an append fails to reach it, or
    // the copy is changed some other way, the commit encrypts the copy whole, as without it.
    void encryptAsAppended();
    // The same, with the backup database copy that the commit will want beside the database
    // written as the database is, so the commit need not copy it.
    void encryptAsAppended(const BackupCopySettings& copies);
    // The same for a database that is only appended to until its commit (one filled by a
    // creation): once the encryption has begun, the plain copy is let go and the appends go to
    // the encryption alone, so nothing is written to a copy or wiped at the commit. The copy can't
    // be read, rewritten or replaced then. With no copy to fall back on, a write that fails behind
    // the appends is kept and thrown by the commit, as encrypting the copy whole would have thrown
    // its own. Where the encryption can't begin, the copy is kept as encryptAsAppended keeps it.
    void encryptAsAppendedAlone(const BackupCopySettings& copies);
    // Replaces the whole content.
    void rewrite(std::string_view text);
    // Takes a plain copy written elsewhere in place of the one it holds, which is wiped.
    void replaceCopy(crypto::PlainCopy copy);

    // Encrypts the copy over the stored database, with the database's record re-sealed from the
    // new file and the backup database copy renewed from it, as one commit, and lets the plain
    // copy go. With storeFiles, the new versions of backup-store files go into place in that same
    // commit: the index of the copies appended for the new entries (an add), or the whole store
    // rebuilt without the copies of removed entries (a removal). Only the database's own file has a
    // record: not a backup copy opened in its place. Throws platform::FileError with the database,
    // the index, the copy and the backup index as they were. A copy that can't be written is left
    // as it was and, once the database is stored, the prompter of the index access is warned,
    // with the copy and the cause (an access without one, a hidden pass's, shows nothing).
    CommitState commit(const crypto::DatabaseIndexAccess& index, const BackupCopySettings& copies,
                       crypto::PreparedStoreFiles* storeFiles = nullptr);

    // What else goes into place with the database in its commit.
    struct CommitExtras {
        // Lists kept beside the database (its companions, opened under their own vector): each
        // new version with its backup copy, the copy made only where the database's own may be,
        // and the seal that ties them to this commit of the database (CompanionSealPath) with
        // its copy. Their plain copies go with the commit too.
        std::vector<StoredDatabase*> companions;
        // The database's record for a file that has none yet (a component of a complete system),
        // as crypto::FormatDatabaseIndexRecord writes it: appended to the index and sealed there.
        std::string newRecord;
        crypto::PreparedStoreFiles* storeFiles = nullptr;
    };
    // The commit above with the extras: every file, companions and record included, goes into
    // place together or none of them does.
    CommitState commit(const crypto::DatabaseIndexAccess& index, const BackupCopySettings& copies,
                       const CommitExtras& extras);
    // Encrypts the copy over the stored file alone, as one step: for a backup copy opened in the
    // database's place, which nothing seals. Throws platform::FileError with the file as it was.
    void commit();

    // Writes the time now into the database's Database Index record as the time it was last
    // checked; the seal and every other field stay. Throws platform::FileError with the index as
    // it was.
    void writeLastChecked(const crypto::DatabaseIndexAccess& index) const;

    // Re-seals the database's record from its stored file and renews the backup database copy
    // from it, as one commit; a copy that can't be written is told as by the commit above.
    // Throws platform::FileError, with the index and the copy as they were, when the record can't
    // be re-sealed.
    static CommitState Reseal(const crypto::DatabaseIndexAccess& index, const std::string& path,
                              const BackupCopySettings& copies);

private:
    crypto::PlainCopy& openCopy();
    // Whether the next lines need a line end before them; only the first asks the copy.
    bool lineEndBefore();
    // Appends to the plain copy as append says (unless the appends go to the encryption alone);
    // true when a line end goes in first.
    bool appendToCopy(std::string_view lines);
    // Ends the encryption as appended after its failure: the commit encrypts the copy whole, or,
    // with no copy, throws the first failure.
    void dropEncryption(const platform::FileError& failure);
    // Encrypts the copy to preparedPath (finishing what was encrypted ahead when it went there)
    // and returns the seal of what it wrote.
    std::string writeNewVersion(const std::string& preparedPath);

    std::string path_;
    std::string storedPath_;
    crypto::Iv iv_;
    const crypto::FileKey& key_;
    std::optional<crypto::PlainCopy> copy_;
    std::optional<bool> endsWithLineEnd_; // known once an append has looked
    std::unique_ptr<crypto::EncryptedAsAppended>
        encrypted_; // the copy so far, when encrypted ahead
    // The appends go to the encryption alone, the plain copy let go; the first failure of a
    // write behind them, once there was one.
    bool encryptedAlone_ = false;
    std::optional<platform::FileError> encryptionFailure_;
    // Once the new version is written from what was encrypted ahead: its backup copy, if one was
    // written with it.
    std::unique_ptr<crypto::EncryptedAsAppended> written_;
};

} // namespace store
