#pragma once

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PlainCopy.h"
#include "database/BackupCopy.h"

#include <optional>
#include <string>
#include <string_view>

// One stored database opened for a change: it is decrypted once into a plain copy (in memory
// unless its size forbids), lines are read from and appended to that copy, and the commit encrypts
// it back over the stored file as one step. The record of the database in the Database Index is
// then re-sealed from the file just stored and the backup database copy renewed from it. The
// plain copy wipes itself whatever way the object is left, so no error path leaves it behind.
namespace database {

class StoredDatabase {
public:
    // Whether the stored file still matches the seal of its Database Index record. A database
    // without a record has no seal to fail; an empty file whose record holds a seal has changed.
    // Throws platform::FileError when the file can't be read.
    static bool SealHolds(const crypto::DatabaseIndexAccess& index, const std::string& path);

    // Decrypts the stored database at path. A missing file that call allows opens empty. Throws
    // platform::FileError; nothing is written back then. storedPath names the file actually read
    // and written when it is not path itself (its backup copy); the vector is always path's.
    StoredDatabase(std::string path, const crypto::FileKey& key, const crypto::StoreCall& call,
                   std::string storedPath = {});
    // Takes over a plain copy of the stored database at path that was read some other way; the
    // commit encrypts it under key.
    StoredDatabase(std::string path, crypto::PlainCopy copy, const crypto::FileKey& key);
    // Opens the database only when it passes its seal test; nothing when it has changed.
    static std::optional<StoredDatabase> OpenSealed(const crypto::DatabaseIndexAccess& index,
                                                    std::string path, const crypto::FileKey& key,
                                                    const crypto::StoreCall& call);

    const std::string& path() const { return path_; }
    // The plain copy, until the commit lets it go.
    const crypto::PlainCopy& plainCopy() const;
    std::string readAll() const { return plainCopy().readAll(); }

    // Appends whole lines. A copy whose last line lacks its line end gets one first, so the new
    // lines never run into it. One that fails leaves the copy at its last whole line and throws;
    // a copy that can't be cut back throws that error instead, as its last line is torn.
    void append(std::string_view lines);
    // Replaces the whole content.
    void rewrite(std::string_view text);

    // Encrypts the copy over the stored database as one step and lets the plain copy go. Throws
    // platform::FileError with the stored database as it was.
    void commit();

    // Re-seals the database's record from its stored file and renews the backup database copy
    // from the file just sealed. Throws platform::FileError when the record can't be re-sealed.
    static void Reseal(const crypto::DatabaseIndexAccess& index, const std::string& path,
                       const BackupCopySettings& copies);

private:
    crypto::PlainCopy& openCopy();

    std::string path_;
    std::string storedPath_;
    const crypto::FileKey& key_;
    std::optional<crypto::PlainCopy> copy_;
    bool endsWithLineEnd_ = false; // known once an append has looked
};

} // namespace database
