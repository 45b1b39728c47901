#include "store/StoredDatabase.h"

#include "crypto/PreparedCommit.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace store {

StoredDatabase::StoredDatabase(std::string path, const crypto::FileKey& key,
                               const crypto::StoreCall& call, std::string storedPath)
    : path_(std::move(path)), storedPath_(std::move(storedPath)), key_(key),
      copy_(crypto::DecryptDatabaseCopy(path_, key_, call, storedPath_)) {}

StoredDatabase::StoredDatabase(std::string path, crypto::PlainCopy copy, const crypto::FileKey& key)
    : path_(std::move(path)), key_(key), copy_(std::move(copy)) {}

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
    const bool lineEndFirst = !endsWithLineEnd_ && !LastByteIsLineEnd(copy);
    if (lineEndFirst)
        copy.append(std::string(platform::kCrLf) + std::string(lines));
    else
        copy.append(lines);
    endsWithLineEnd_ = lines.back() == '\n';
    if (!encrypted_)
        return;
    try {
        if (lineEndFirst)
            encrypted_->append(platform::kCrLf);
        encrypted_->append(lines);
    } catch (const platform::FileError&) {
        encrypted_.reset(); // the commit encrypts the copy whole
    }
}

void StoredDatabase::encryptAsAppended() {
    try {
        encrypted_ = crypto::EncryptedAsAppended::Begin(
            path_, plainCopy(), key_, crypto::PreparedCommit::preparedPath(path_));
    } catch (const platform::FileError&) {
        encrypted_.reset();
    }
}

void StoredDatabase::rewrite(std::string_view text) {
    openCopy().rewrite(text);
    endsWithLineEnd_ = false; // the next append looks again
    encrypted_.reset();
}

void StoredDatabase::replaceCopy(crypto::PlainCopy copy) {
    openCopy() = std::move(copy);
    endsWithLineEnd_ = false;
    encrypted_.reset();
}

namespace {

// Writes the new version of a database file at the path it is given and returns its seal, made
// from the bytes as they were written.
using NewVersionWriter = std::function<std::string(const std::string& preparedPath)>;

// One journalled commit of the database at path: the new backup-store files when storeFiles is
// given, its new version when writeNewVersion is given, the index with
// the database's record re-sealed with the seal of the file that will stand at path (of the new
// version as it was written, else read from the stored file), the index's copy and the
// backup database copy, all written beside their files and then put in place together. A backup
// database copy that can't be written stays as it was, and once the rest is stored the index
// access's prompter is told so, with the copy and the cause.
CommitState CommitSealed(const crypto::DatabaseIndexAccess& index, const std::string& path,
                         const BackupCopySettings& copies, const NewVersionWriter* writeNewVersion,
                         crypto::PreparedStoreFiles* storeFiles) {
    // The journal of every commit lies in the backup folder, beside the index.
    crypto::PreparedCommit commit(platform::DirName(index.indexPath));
    try {
        std::vector<std::string> targets;
        if (writeNewVersion)
            targets.push_back(path);
        targets.push_back(index.indexPath); // its copy is planned with it
        if (auto copy = copies.keepCopies ? BackupCopyName(path, copies) : std::nullopt)
            targets.push_back(std::move(*copy));
        commit.plan(targets);

        if (storeFiles)
            storeFiles->prepareInto(commit);
        const std::string newVersion = crypto::PreparedCommit::preparedPath(path);
        std::optional<std::string> newVersionSeal;
        if (writeNewVersion) {
            newVersionSeal = (*writeNewVersion)(newVersion);
            commit.prepared(path);
        }
        const std::string indexText =
            crypto::PrepareDatabaseIndexReseal(index, path, commit, newVersionSeal);
        std::optional<platform::FileError> copyFailure;
        if (const auto copy = BackupCopyTarget(indexText, path, copies)) {
            try {
                platform::CopyFileAtomically(writeNewVersion ? newVersion : path,
                                             crypto::PreparedCommit::preparedPath(*copy));
                commit.prepared(*copy);
            } catch (const platform::FileError& error) {
                // the copy stays as it was; the database and its seal go ahead
                copyFailure.emplace(error.cause(), error.osError(), *copy);
            }
        }
        const CommitState state = commit.commit();
        if (copyFailure && index.call.prompter)
            index.call.prompter->warn(
                ui::CouldntText("write the backup database copy", copyFailure->path(),
                                copyFailure->causeName()) +
                "\nThe database " + path + " is stored; its backup copy is as it was.");
        return state;
    } catch (const platform::FileError& error) {
        throw commit.underTargetName(error);
    }
}

} // namespace

CommitState StoredDatabase::commit(const crypto::DatabaseIndexAccess& index,
                                   const BackupCopySettings& copies,
                                   crypto::PreparedStoreFiles* storeFiles) {
    if (!storedPath_.empty() && storedPath_ != path_) // a backup copy has no record to seal
        platform::ThrowFileCause(platform::kCauseInvalidFile, storedPath_);
    const NewVersionWriter encrypt = [this](const std::string& preparedPath) {
        if (const auto encrypted = std::exchange(encrypted_, nullptr);
            encrypted && encrypted->target() == preparedPath) {
            try {
                return encrypted->finish();
            } catch (const platform::FileError&) {
                // encrypted whole below, which says why if it fails again
            }
        }
        return crypto::EncryptDatabaseCopy(path_, openCopy(), key_, preparedPath);
    };
    const CommitState state = CommitSealed(index, path_, copies, &encrypt, storeFiles);
    copy_.reset();
    return state;
}

void StoredDatabase::commit() {
    encrypted_.reset();
    crypto::EncryptDatabaseCopy(path_, openCopy(), key_, storedPath_);
    copy_.reset();
}

void StoredDatabase::writeLastChecked(const crypto::DatabaseIndexAccess& index) const {
    crypto::UpdateDatabaseIndexLastChecked(index, path_);
}

CommitState StoredDatabase::Reseal(const crypto::DatabaseIndexAccess& index,
                                   const std::string& path, const BackupCopySettings& copies) {
    return CommitSealed(index, path, copies, nullptr, nullptr);
}

} // namespace store
