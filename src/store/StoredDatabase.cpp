#include "store/StoredDatabase.h"

#include "crypto/KeyedSeal.h"
#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "session/DatabaseKind.h"
#include "store/DatabaseAccess.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace store {

std::string CompanionSealPath(const std::string& databasePath) {
    return databasePath + std::string(session::kCompanionSealSuffix);
}

StoredDatabase::StoredDatabase(std::string path, const crypto::FileKey& key,
                               const crypto::StoreCall& call, std::string storedPath)
    : path_(std::move(path)), storedPath_(std::move(storedPath)), iv_(crypto::DatabaseIv(path_)),
      key_(key), copy_(crypto::DecryptDatabaseCopy(path_, key_, call, storedPath_)) {}

StoredDatabase::StoredDatabase(std::string path, crypto::PlainCopy copy, const crypto::FileKey& key)
    : path_(std::move(path)), iv_(crypto::DatabaseIv(path_)), key_(key), copy_(std::move(copy)) {}

StoredDatabase::StoredDatabase(std::string path, const crypto::Iv& iv, const crypto::FileKey& key,
                               const crypto::StoreCall& call)
    : path_(std::move(path)), iv_(iv), key_(key),
      copy_(crypto::DecryptDatabaseCopy(path_, iv_, key_, call)) {}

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

bool StoredDatabase::lineEndBefore() {
    // Only the first append reads the copy's last byte; later ones know how the one before ended.
    if (!endsWithLineEnd_)
        endsWithLineEnd_ = LastByteIsLineEnd(openCopy());
    return !*endsWithLineEnd_;
}

bool StoredDatabase::appendToCopy(std::string_view lines) {
    const bool lineEndFirst = lineEndBefore();
    if (!encryptedAlone_) {
        // The copy cuts itself back to what it held before a failed write (the added line end
        // with the lines, as they go in one write); a failed cut-back throws.
        crypto::PlainCopy& copy = openCopy();
        if (lineEndFirst)
            copy.append(std::string(platform::kCrLf) + std::string(lines));
        else
            copy.append(lines);
    }
    endsWithLineEnd_ = lines.back() == '\n';
    return lineEndFirst;
}

void StoredDatabase::dropEncryption(const platform::FileError& failure) {
    encrypted_.reset();
    // With the copy kept, the commit encrypts it whole; without, nothing stands in for the bytes
    // lost, and the first failure is the one to tell.
    if (encryptedAlone_ && !encryptionFailure_)
        encryptionFailure_ = failure;
}

void StoredDatabase::append(std::string_view lines) {
    if (lines.empty())
        return;
    const bool lineEndFirst = appendToCopy(lines);
    if (!encrypted_)
        return;
    try {
        if (lineEndFirst)
            encrypted_->append(platform::kCrLf);
        encrypted_->append(lines);
    } catch (const platform::FileError& error) {
        dropEncryption(error);
    }
}

std::string StoredDatabase::appendTaking(std::string lines) {
    if (lines.empty() || !encrypted_) {
        append(lines);
        lines.clear();
        return lines;
    }
    const bool lineEndFirst = appendToCopy(lines);
    try {
        if (lineEndFirst)
            encrypted_->append(platform::kCrLf);
        return encrypted_->appendTaking(std::move(lines));
    } catch (const platform::FileError& error) {
        dropEncryption(error);
        return {};
    }
}

void StoredDatabase::encryptAsAppended() {
    encryptAsAppended(BackupCopySettings{});
}

void StoredDatabase::encryptAsAppended(const BackupCopySettings& copies) {
    // Only a copy in the database's own folder, where the database's new version is written too.
    std::string copyTarget;
    if (copies.keepCopies && copies.besideDatabase)
        if (const auto name = BackupCopyName(path_, copies))
            copyTarget = crypto::PreparedCommit::preparedPath(*name);
    try {
        encrypted_ = crypto::EncryptedAsAppended::Begin(
            iv_, plainCopy(), key_, crypto::PreparedCommit::preparedPath(path_), copyTarget);
    } catch (const platform::FileError&) {
        encrypted_.reset();
    }
}

void StoredDatabase::encryptAsAppendedAlone(const BackupCopySettings& copies) {
    encryptAsAppended(copies);
    if (!encrypted_)
        return;
    lineEndBefore(); // the next append must know it without the copy
    copy_.reset();
    encryptedAlone_ = true;
}

void StoredDatabase::rewrite(std::string_view text) {
    openCopy().rewrite(text);
    endsWithLineEnd_.reset(); // the next append looks again
    encrypted_.reset();
}

void StoredDatabase::replaceCopy(crypto::PlainCopy copy) {
    openCopy() = std::move(copy);
    endsWithLineEnd_.reset();
    encrypted_.reset();
}

namespace {

// Writes the new version of a database file at the path it is given and returns its seal, made
// from the bytes as they were written.
using NewVersionWriter = std::function<std::string(const std::string& preparedPath)>;

// Puts a backup copy written before the commit at the prepared path given; false when there is
// none for it, and the copy is to be made from the stored file.
using CopyPlacer = std::function<bool(const std::string& preparedPath)>;

// A list stored beside the database, written in the database's commit.
struct CompanionVersion {
    std::string path;
    NewVersionWriter write;
};

// Where the backup copy of a companion goes: by its own name, where the database's own copy may
// be written, and never over a registered database.
std::optional<std::string> CompanionCopyTarget(std::string_view indexText,
                                               const std::string& databasePath,
                                               const std::string& companionPath,
                                               const BackupCopySettings& copies) {
    if (!BackupCopyTarget(indexText, databasePath, copies))
        return std::nullopt;
    return CompanionCopyName(indexText, companionPath, copies);
}

void WarnCopyNotWritten(const crypto::DatabaseIndexAccess& index, const std::string& stored,
                        const platform::FileError& failure) {
    if (index.call.prompter)
        index.call.prompter->warn(
            ui::CouldntText("write the backup database copy", failure.path(), failure.causeName()) +
            "\nThe database " + stored + " is stored; its backup copy is as it was.");
}

// What one commit writes besides the database's record and the index.
struct CommitParts {
    const NewVersionWriter* writeNewVersion = nullptr;
    const CopyPlacer* placeCopy = nullptr; // the database's own copy
    crypto::PreparedStoreFiles* storeFiles = nullptr;
    std::vector<CompanionVersion> companions;
    // The seal that ties the companions to this commit of the database; empty with none.
    std::string companionSeal;
    std::string_view newRecord;
};

// One journalled commit of the database at path: its new version when given, the new backup-store
// files when given (with it), the new versions of its companions, the index with the database's
// record (appended first when it is new) re-sealed with the seal of the file that will stand at
// path (of the new version as it was written, else read from the stored file), the index's copy and
// the backup copies of the database and its companions, all written beside their files and then put
// in place together. A backup copy that can't be written stays as it was, and once the rest is
// stored the index access's prompter is told so, with the copy and the cause.
CommitState CommitSealed(const crypto::DatabaseIndexAccess& index, const std::string& path,
                         const BackupCopySettings& copies, const CommitParts& parts) {
    // The journal of every commit lies in the backup folder, beside the index.
    crypto::PreparedCommit commit(platform::DirName(index.indexPath));
    try {
        // The files kept beside the database, each with a backup copy of its own name.
        std::vector<std::string> beside;
        for (const CompanionVersion& companion : parts.companions)
            beside.push_back(companion.path);
        if (!parts.companionSeal.empty())
            beside.push_back(parts.companionSeal);
        std::vector<std::string> targets;
        if (parts.writeNewVersion)
            targets.push_back(path);
        targets.insert(targets.end(), beside.begin(), beside.end());
        // The index's last good copy too, which the re-seal writes beside it when the index reads
        // whole: planned with the rest, the journal is written and synced once.
        targets.push_back(index.indexPath);
        targets.push_back(crypto::DatabaseIndexCopyPath(index.indexPath));
        if (copies.keepCopies) {
            if (auto copy = BackupCopyName(path, copies))
                targets.push_back(std::move(*copy));
            for (const std::string& stored : beside)
                if (auto copy = BackupCopyName(stored, copies))
                    targets.push_back(std::move(*copy));
        }
        commit.plan(targets);

        const std::string newVersion = crypto::PreparedCommit::preparedPath(path);
        std::optional<std::string> newVersionSeal;
        if (parts.writeNewVersion) {
            newVersionSeal = (*parts.writeNewVersion)(newVersion);
            commit.prepared(path);
        }
        // The store's seal ties it to the database's seal as this commit leaves it.
        if (parts.storeFiles)
            parts.storeFiles->prepareInto(commit, newVersionSeal.value());
        std::vector<std::string> listSeals;
        for (const CompanionVersion& companion : parts.companions) {
            listSeals.push_back(
                companion.write(crypto::PreparedCommit::preparedPath(companion.path)));
            commit.prepared(companion.path);
        }
        if (!parts.companionSeal.empty()) {
            crypto::WriteSealFile(
                crypto::PreparedCommit::preparedPath(parts.companionSeal),
                crypto::CompanionSealFile(index.key, newVersionSeal.value(), listSeals));
            commit.prepared(parts.companionSeal);
        }
        const std::string indexText = crypto::PrepareDatabaseIndexReseal(
            index, path, commit, newVersionSeal, parts.newRecord);

        // (stored file, its copy's failure)
        std::vector<std::pair<std::string, platform::FileError>> copyFailures;
        const auto prepareCopy = [&](const std::string& stored, const std::string& from,
                                     const std::string& copy, const CopyPlacer* written) {
            try {
                const std::string prepared = crypto::PreparedCommit::preparedPath(copy);
                if (!written || !(*written)(prepared))
                    platform::CopyFileAtomically(from, prepared, platform::CopyBytes::InKernel);
                commit.prepared(copy);
            } catch (const platform::FileError& error) {
                // the copy stays as it was; the database and its seal go ahead
                copyFailures.emplace_back(
                    stored, platform::FileError(error.cause(), error.osError(), copy));
            }
        };
        if (const auto copy = BackupCopyTarget(indexText, path, copies))
            prepareCopy(path, parts.writeNewVersion ? newVersion : path, *copy, parts.placeCopy);
        for (const std::string& stored : beside)
            if (const auto copy = CompanionCopyTarget(indexText, path, stored, copies))
                prepareCopy(stored, crypto::PreparedCommit::preparedPath(stored), *copy, nullptr);
        const CommitState state = commit.commit();
        for (const auto& [stored, failure] : copyFailures)
            WarnCopyNotWritten(index, stored, failure);
        return state;
    } catch (const platform::FileError& error) {
        throw commit.underTargetName(error);
    }
}

} // namespace

std::string StoredDatabase::writeNewVersion(const std::string& preparedPath) {
    // Without a copy, what failed behind the appends is what encrypting it whole would have met:
    // a write of the new version, under its prepared name.
    if (encryptionFailure_)
        throw *encryptionFailure_;
    if (auto encrypted = std::exchange(encrypted_, nullptr);
        encrypted && encrypted->target() == preparedPath) {
        try {
            std::string seal = encrypted->finish();
            written_ = std::move(encrypted);
            return seal;
        } catch (const platform::FileError&) {
            if (encryptedAlone_)
                throw;
            // encrypted whole below, which says why if it fails again
        }
    }
    return crypto::EncryptDatabaseCopy(preparedPath, iv_, openCopy(), key_);
}

CommitState StoredDatabase::commit(const crypto::DatabaseIndexAccess& index,
                                   const BackupCopySettings& copies,
                                   crypto::PreparedStoreFiles* storeFiles) {
    CommitExtras extras;
    extras.storeFiles = storeFiles;
    return commit(index, copies, extras);
}

CommitState StoredDatabase::commit(const crypto::DatabaseIndexAccess& index,
                                   const BackupCopySettings& copies, const CommitExtras& extras) {
    // A backup copy has no record to seal, and a list under another vector is no database.
    if (!storedPath_.empty() && storedPath_ != path_)
        platform::ThrowFileCause(platform::kCauseInvalidFile, storedPath_);
    if (iv_ != crypto::DatabaseIv(path_))
        platform::ThrowFileCause(platform::kCauseInvalidFile, path_);
    // A write that failed behind the appends is known before the commit starts, as it would be
    // had the appends written themselves: the commit then encrypts the copy whole, or without
    // one throws that failure.
    if (encrypted_) {
        try {
            encrypted_->wait();
        } catch (const platform::FileError& error) {
            dropEncryption(error);
        }
    }
    const NewVersionWriter encrypt = [this](const std::string& preparedPath) {
        return writeNewVersion(preparedPath);
    };
    const CopyPlacer placeCopy = [this](const std::string& preparedPath) {
        return written_ && written_->placeCopy(preparedPath);
    };
    CommitParts parts;
    parts.writeNewVersion = &encrypt;
    parts.placeCopy = &placeCopy;
    parts.storeFiles = extras.storeFiles;
    parts.newRecord = extras.newRecord;
    for (StoredDatabase* companion : extras.companions) {
        companion->plainCopy(); // one already committed has nothing to write
        parts.companions.push_back({companion->path_, [companion](const std::string& prepared) {
                                        return companion->writeNewVersion(prepared);
                                    }});
    }
    if (!extras.companions.empty())
        parts.companionSeal = CompanionSealPath(path_);
    CommitState state;
    try {
        state = CommitSealed(index, path_, copies, parts);
    } catch (...) {
        written_.reset(); // a copy written ahead is never named
        throw;
    }
    written_.reset();
    copy_.reset();
    for (StoredDatabase* companion : extras.companions)
        companion->copy_.reset();
    return state;
}

void StoredDatabase::commit() {
    encrypted_.reset();
    crypto::EncryptDatabaseCopy(storedPath_.empty() ? path_ : storedPath_, iv_, openCopy(), key_);
    copy_.reset();
}

void StoredDatabase::writeLastChecked(const crypto::DatabaseIndexAccess& index) const {
    crypto::UpdateDatabaseIndexLastChecked(index, path_);
}

CommitState StoredDatabase::Reseal(const crypto::DatabaseIndexAccess& index,
                                   const std::string& path, const BackupCopySettings& copies) {
    return CommitSealed(index, path, copies, {});
}

} // namespace store
