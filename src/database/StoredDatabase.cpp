#include "database/StoredDatabase.h"

#include "platform/FileError.h"

#include <utility>

namespace database {

bool StoredDatabase::SealHolds(const crypto::DatabaseIndexAccess& index, const std::string& path) {
    return crypto::VerifyDatabaseSeal(index, path) != crypto::SealState::Changed;
}

StoredDatabase::StoredDatabase(std::string path, const crypto::FileKey& key,
                               const crypto::StoreCall& call, std::string storedPath)
    : path_(std::move(path)), storedPath_(std::move(storedPath)), key_(key),
      copy_(crypto::DecryptDatabaseCopy(path_, key_, call, storedPath_)) {}

std::optional<StoredDatabase> StoredDatabase::OpenSealed(const crypto::DatabaseIndexAccess& index,
                                                         std::string path,
                                                         const crypto::FileKey& key,
                                                         const crypto::StoreCall& call) {
    if (!SealHolds(index, path))
        return std::nullopt;
    return std::optional<StoredDatabase>(std::in_place, std::move(path), key, call);
}

const crypto::PlainCopy& StoredDatabase::plainCopy() const {
    if (!copy_) // a committed database is stored; its plain copy is gone
        platform::ThrowFileCause(platform::kCauseInvalidFile, path_);
    return *copy_;
}

crypto::PlainCopy& StoredDatabase::openCopy() {
    return const_cast<crypto::PlainCopy&>(std::as_const(*this).plainCopy());
}

void StoredDatabase::append(std::string_view lines) {
    // The copy cuts itself back to what it held before a failed write; a failed cut-back throws.
    openCopy().append(lines);
}

void StoredDatabase::rewrite(std::string_view text) {
    openCopy().rewrite(text);
}

void StoredDatabase::commit() {
    crypto::EncryptDatabaseCopy(path_, openCopy(), key_, storedPath_);
    copy_.reset();
}

void StoredDatabase::Reseal(const crypto::DatabaseIndexAccess& index, const std::string& path,
                            const BackupCopySettings& copies) {
    crypto::UpdateDatabaseIndexDigest(index, path);
    MakeBackupCopy(index, path, copies);
}

} // namespace database
