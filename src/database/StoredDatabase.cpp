#include "database/StoredDatabase.h"

#include "database/FileContentsEntry.h"
#include "platform/FileError.h"
#include "platform/SafeFile.h"

#include <utility>

namespace database {

bool StoredDatabase::SealHolds(const crypto::DatabaseIndexAccess& index, const std::string& path) {
    return crypto::VerifyDatabaseSeal(index, path) != crypto::SealState::Changed;
}

StoredDatabase::StoredDatabase(std::string path, const crypto::FileKey& key,
                               const crypto::StoreCall& call, std::string storedPath)
    : path_(std::move(path)), storedPath_(std::move(storedPath)), key_(key),
      copy_(crypto::DecryptDatabaseCopy(path_, key_, call, storedPath_)) {}

StoredDatabase::StoredDatabase(std::string path, crypto::PlainCopy copy, const crypto::FileKey& key)
    : path_(std::move(path)), key_(key), copy_(std::move(copy)) {}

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

namespace {

bool LastByteIsLineEnd(const crypto::PlainCopy& copy) {
    const uint64_t length = copy.size();
    if (length == 0)
        return true;
    char last = '\0';
    if (platform::ReadFullAt(copy.fd(), &last, 1, length - 1, copy.name()) != 1)
        platform::ThrowFileCause(platform::kCauseEndOfFile, copy.name());
    return last == '\n';
}

} // namespace

void StoredDatabase::append(std::string_view lines) {
    if (lines.empty())
        return;
    crypto::PlainCopy& copy = openCopy();
    // Only the first append reads the copy's last byte; later ones know how the one before ended.
    // The copy cuts itself back to what it held before a failed write (the added line end with
    // the lines, as they go in one write); a failed cut-back throws.
    if (!endsWithLineEnd_ && !LastByteIsLineEnd(copy))
        copy.append(std::string(kEntryLineEnd) + std::string(lines));
    else
        copy.append(lines);
    endsWithLineEnd_ = lines.back() == '\n';
}

void StoredDatabase::rewrite(std::string_view text) {
    openCopy().rewrite(text);
    endsWithLineEnd_ = false; // the next append looks again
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
