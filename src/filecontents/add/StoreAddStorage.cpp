#include "filecontents/add/StoreAddStorage.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"
#include "ui/Prompter.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace filecontents {

namespace {

int64_t NumberOf(const std::string& text) {
    return platform::ScanLeadingInteger(text).value_or(-1);
}

uint64_t LengthOfFd(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        platform::ThrowFileError(errno, path);
    return static_cast<uint64_t>(st.st_size);
}

void CutTo(int fd, uint64_t length, const std::string& path) {
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0 ||
        ::lseek(fd, static_cast<off_t>(length), SEEK_SET) < 0)
        platform::ThrowFileError(errno, path);
}

// One run's appends to a backup store. The Backup File grows as copies are made; the index
// names them only from commit on, so an interrupted run leaves bytes behind the index's end,
// which every later append cuts off.
class RunBackupAppender : public BackupAppender {
public:
    RunBackupAppender(crypto::BackupStoreAccess access, char letter)
        : access_(std::move(access)), letter_(letter) {
        const crypto::BackupStore& store = access_.store;
        indexText_ = crypto::ReadBackupIndexText(access_);
        try {
            file_ = platform::OpenRegularForUpdate(store.filePath);
        } catch (const platform::FileError& error) {
            if (error.cause() != platform::kCauseFileNotFound)
                throw;
            // The copies the index names are gone; their lines would point past the end.
            if (access_.prompter)
                access_.prompter->error(crypto::kMissingBackupFileMessage);
            indexText_.clear();
            crypto::EncryptFromMemory(store.indexPath, indexText_, access_.key, store.iv);
            file_ = platform::CreateExclusive(store.filePath);
        }
        uint64_t end = 0;
        for (const crypto::BackupIndexEntry& entry : crypto::ParseBackupIndex(indexText_))
            end += entry.storedLength;
        if (LengthOfFd(file_.get(), store.filePath) < end)
            platform::ThrowFileCause(platform::kCauseEndOfFile, store.filePath);
        CutTo(file_.get(), end, store.filePath);
        storedIndexText_ = initialIndexText_ = indexText_;
        initial_ = {end, indexText_.size()};
        storeLength_ = end;
    }

    void append(int fd, const std::string& path, uint64_t size) override {
        const crypto::BackupStore& store = access_.store;
        const uint64_t before = storeLength_;
        try {
            uint64_t stored = 0;
            const auto write = [&](const uint8_t* data, size_t n) {
                platform::WriteAll(file_.get(), data, n, store.filePath);
                stored += n;
            };
            std::optional<crypto::CbcEncryptor> encryptor;
            if (letter_ == crypto::kCopyEncrypted)
                encryptor.emplace(access_.key, store.iv, write);
            buffer_.resize(platform::kIoBlockSize);
            for (uint64_t offset = 0; offset < size;) {
                const size_t want =
                    static_cast<size_t>(std::min<uint64_t>(size - offset, buffer_.size()));
                if (platform::ReadFullAt(fd, buffer_.data(), want, offset, path) != want)
                    platform::ThrowFileCause(platform::kCauseEndOfFile, path);
                if (encryptor)
                    encryptor->push(buffer_.data(), want);
                else
                    write(buffer_.data(), want);
                offset += want;
            }
            if (encryptor)
                encryptor->finish();
            crypto::BackupIndexEntry entry;
            entry.path = path;
            entry.letter = letter_;
            entry.storedLength = stored;
            entry.size = size;
            storeLength_ += stored;
            indexText_ += crypto::FormatBackupIndexEntry(entry);
        } catch (...) {
            storeLength_ = before;
            CutTo(file_.get(), before, store.filePath);
            throw;
        }
    }

    Mark mark() const override { return {storeLength_, indexText_.size()}; }

    void rollbackTo(const Mark& mark) override {
        CutTo(file_.get(), mark.storeLength, access_.store.filePath);
        storeLength_ = mark.storeLength;
        indexText_.resize(mark.indexLength);
    }

    void commit() override {
        platform::SyncData(file_.get(), access_.store.filePath);
        if (indexText_ != storedIndexText_) {
            crypto::EncryptFromMemory(access_.store.indexPath, indexText_, access_.key,
                                      access_.store.iv);
            storedIndexText_ = indexText_;
        }
    }

    void rollback() override {
        if (storedIndexText_ != initialIndexText_) {
            crypto::EncryptFromMemory(access_.store.indexPath, initialIndexText_, access_.key,
                                      access_.store.iv);
            storedIndexText_ = initialIndexText_;
        }
        rollbackTo(initial_);
        platform::SyncData(file_.get(), access_.store.filePath);
    }

    std::vector<std::string> heldPaths() const override { return {access_.store.filePath}; }

private:
    crypto::BackupStoreAccess access_;
    char letter_;
    platform::UniqueFd file_;
    std::string indexText_;       // what the index will hold
    std::string storedIndexText_; // what the stored index holds
    std::string initialIndexText_;
    Mark initial_;
    uint64_t storeLength_ = 0;
    std::vector<uint8_t> buffer_;
};

} // namespace

StoreAddStorage::StoreAddStorage(const crypto::FileKey& key, std::string backupFolder,
                                 ui::Prompter& prompter)
    : key_(key), backupFolder_(std::move(backupFolder)), prompter_(prompter) {}

namespace {

crypto::DatabaseIndexAccess IndexAccessFor(const std::string& backupFolder,
                                           const crypto::FileKey& key, ui::Prompter& prompter) {
    return {crypto::InFolder(backupFolder, crypto::kDatabaseIndexName), key, crypto::IndexIv(),
            crypto::CallFor(crypto::kDatabaseWorkDecryptFile, &prompter)};
}

} // namespace

std::optional<std::string> StoreAddStorage::backupNumber(const std::string& databasePath) {
    const auto record = crypto::FindDatabaseIndexRecord(
        IndexAccessFor(backupFolder_, key_, prompter_), databasePath);
    if (!record)
        return std::nullopt;
    const std::optional<int64_t> number = record->backupNumber();
    if (!number)
        return std::nullopt;
    return platform::FormatInteger(*number);
}

crypto::PlainCopy StoreAddStorage::decryptDatabase(const std::string& databasePath) {
    return crypto::DecryptDatabaseCopy(databasePath, key_,
                                       crypto::CallFor(crypto::kOpenDatabaseDecrypt, &prompter_));
}

void StoreAddStorage::encryptDatabase(const crypto::PlainCopy& workingCopy,
                                      const std::string& databasePath) {
    crypto::EncryptDatabaseCopy(databasePath, workingCopy, key_);
}

bool StoreAddStorage::sealHolds(const std::string& databasePath) {
    return crypto::VerifyDatabaseSeal(IndexAccessFor(backupFolder_, key_, prompter_),
                                      databasePath) != crypto::SealState::Changed;
}

void StoreAddStorage::resealDatabase(const std::string& databasePath) {
    crypto::UpdateDatabaseIndexDigest(IndexAccessFor(backupFolder_, key_, prompter_), databasePath);
}

void StoreAddStorage::refreshBackupCopy(const std::string& databasePath,
                                        const database::BackupCopySettings& copies) {
    database::MakeBackupCopy(IndexAccessFor(backupFolder_, key_, prompter_), databasePath, copies);
}

std::unique_ptr<BackupAppender> StoreAddStorage::openBackupStore(const std::string& backupNumber,
                                                                 const std::string& storageText) {
    const char letter = storageText == "N" ? crypto::kCopyEncrypted : crypto::kCopyPlain;
    crypto::BackupStoreAccess access{crypto::BackupStoreOf(backupFolder_, NumberOf(backupNumber)),
                                     key_, &prompter_};
    return std::make_unique<RunBackupAppender>(std::move(access), letter);
}

std::vector<std::string> StoreAddStorage::programFilePaths(const std::string& backupNumber) const {
    const crypto::BackupStore store = crypto::BackupStoreOf(backupFolder_, NumberOf(backupNumber));
    return {store.filePath, store.indexPath,
            crypto::InFolder(backupFolder_, crypto::kDatabaseIndexName)};
}

} // namespace filecontents
