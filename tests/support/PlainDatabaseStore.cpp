/*
 * Keeps databases, backup copies and the backup index as plain files, with switches that make
 * chosen steps fail. Opening reads a database into a working copy, and commit writes it back
 * together with the backup index. Between the two, PlainAppender writes copies straight to the end
 * of the backup store but holds their index lines in memory until prepareInto. A Mark, the length
 * of both, is what every undo cuts back to.
 */
#include "PlainDatabaseStore.h"

#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// A file that cannot be examined, such as one that does not exist, counts as empty, so taking a
// mark does not throw for it.
uint64_t LengthOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

void CutTo(const std::string& path, uint64_t length) {
    if (::truncate(path.c_str(), static_cast<off_t>(length)) != 0)
        platform::ThrowFileError(errno, path);
}

// With O_APPEND each write lands at the current end of the file, so after CutTo shortens the store
// the next copy follows the cut with no seek.
platform::UniqueFd OpenAppend(const std::string& path) {
    platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!fd)
        platform::ThrowFileError(errno, path);
    return fd;
}

// Copies go to the end of the plain store as they are made; their index lines are kept until the
// commit prepares the plain index, as the encrypted store's writer does.
class PlainAppender : public crypto::BackupAppender {
public:
    PlainAppender(std::string store, std::string index, std::string storageText,
                  PlainDatabaseStore& storage)
        : store_(std::move(store)), index_(std::move(index)), storageText_(std::move(storageText)),
          storage_(storage) {
        storeFd_ = OpenAppend(store_);
        if (platform::TryStat(index_))
            indexText_ = platform::ReadWholeFile(index_);
        openedIndexText_ = indexText_;
        // Taken once the existing index is loaded; an earlier mark would have index length 0, and
        // a rollback would then drop the lines of older copies.
        initial_ = mark();
    }

    crypto::BackupIndexEntry append(int fd, const std::string& path, uint64_t size) override {
        return appendCopy(path, size, [&] {
            std::string buffer(size, '\0');
            // A short read means the file no longer holds size bytes; the throw makes appendCopy
            // take the attempt back.
            if (platform::ReadFullAt(fd, buffer.data(), size, 0, path) != size)
                platform::ThrowFileCause(platform::kCauseEndOfFile, path);
            platform::WriteAll(storeFd_.get(), buffer.data(), buffer.size(), store_);
        });
    }
    // Copies are the files' bytes, so workers may make them too.
    std::optional<crypto::BackupCopyFormat> madeAheadFormat() const override {
        return crypto::BackupCopyFormat{nullptr, {}, crypto::kCopyPlain};
    }
    crypto::BackupIndexEntry appendMade(crypto::MadeCopy&& copy, int fd, const std::string& path,
                                        uint64_t size) override {
        return appendCopy(path, size, [&] {
            std::vector<iovec> pieces = copy.stored.pieces();
            platform::WriteAllPieces(storeFd_.get(), pieces, store_);
            // Without a rest the made copy is already whole. Otherwise it covers the first
            // copy.size bytes: for a size of 10 and a copy.size of 6, the last 4 bytes are read
            // from offset 6 and pushed through rest.
            if (!copy.rest)
                return;
            std::string rest(size - copy.size, '\0');
            if (platform::ReadFullAt(fd, rest.data(), rest.size(), copy.size, path) != rest.size())
                platform::ThrowFileCause(platform::kCauseEndOfFile, path);
            // Redirected before the first push, so that what rest puts out goes to the store file,
            // right behind the pieces written above.
            copy.rest->redirect([&](const uint8_t* data, size_t n) {
                platform::WriteAll(storeFd_.get(), data, n, store_);
            });
            copy.rest->push(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
            copy.rest->finish();
        });
    }
    Mark mark() const override { return {LengthOf(store_), indexText_.size()}; }
    // Both lengths are cut together, so the index text does not keep a line for a copy that has
    // been cut off the store.
    void rollbackTo(const Mark& mark) override {
        CutTo(store_, mark.storeLength);
        indexText_.resize(mark.indexLength);
    }
    void prepareInto(crypto::PreparedCommit& commit, std::string_view) override {
        // With no copy added, or all of them rolled back, the index is left out of the commit and
        // its file stays untouched.
        if (indexText_ == openedIndexText_)
            return;
        // The path is planned before its prepared file is written, and reported prepared only once
        // that file is complete; commit follows the same order for the database.
        commit.plan({index_});
        platform::AtomicReplaceContents(crypto::PreparedCommit::preparedPath(index_), indexText_);
        commit.prepared(index_);
    }
    void rollback() override {
        // Thrown before anything is cut, so the store and the index text keep what was appended.
        if (storage_.failRollback)
            platform::ThrowFileError(EIO, index_);
        rollbackTo(initial_);
    }
    std::vector<std::string> heldPaths() const override { return {store_, index_}; }

private:
    // Runs write as one step that either adds a copy and its index line or leaves both as they
    // were. Both ways of appending go through here, so injected failures count them alike.
    crypto::BackupIndexEntry appendCopy(const std::string& path, uint64_t size,
                                        const std::function<void()>& write) {
        const Mark before = mark();
        try {
            // A reference to the test's own counter. Set to 2, it lets two appends through, going
            // 2, 1, 0, and the third throws; it then stays at 0, so later appends fail too until
            // the test resets it. A negative value is not counted down.
            int& failAfter = storage_.failAppendAfter;
            if (failAfter == 0)
                platform::ThrowFileError(storage_.failAppendWith, store_);
            if (failAfter > 0)
                --failAfter;
            write();
            // Added only after write returns, so a copy that failed halfway gets no line.
            indexText_ += platform::JoinFieldsSeparated({path, storageText_,
                                                         platform::FormatFixed(double(size), 2),
                                                         platform::FormatUnsigned(size)}) +
                          "\r\n";
            // The entry carries just the first character of the storage text, or NUL when it is
            // empty, as front() needs a character. Both sizes are equal because the copy is stored
            // plain.
            return {path, storageText_.empty() ? '\0' : storageText_.front(), size, size};
        } catch (...) {
            // Removes the bytes of a partly written copy, then passes the original error on. If
            // the cut itself fails, its error is thrown instead.
            rollbackTo(before);
            throw;
        }
    }

    std::string store_, index_, storageText_;
    PlainDatabaseStore& storage_;
    platform::UniqueFd storeFd_;
    std::string indexText_, openedIndexText_;
    Mark initial_;
};

} // namespace

std::string PlainDatabaseStore::storePath(const std::string& number) const {
    return backupFolder_ + "/Backup File " + number;
}

std::string PlainDatabaseStore::indexPath(const std::string& number) const {
    return backupFolder_ + "/Backup Index " + number;
}

std::optional<std::string> PlainDatabaseStore::backupNumber(const std::string& databasePath) {
    // Looked up with find because operator[] would add an empty number for an unknown database.
    auto it = backupNumbers.find(databasePath);
    if (it == backupNumbers.end())
        return std::nullopt;
    return it->second;
}

store::StoredDatabase PlainDatabaseStore::open(const std::string& databasePath) {
    const std::string text = platform::ReadWholeFile(databasePath);
    crypto::PlainCopy copy = crypto::PlainCopy::Create(
        crypto::DatabaseWorkingCopyName(databasePath), text.size(), copyMemoryLimit);
    copy.append(text);
    return store::StoredDatabase(databasePath, std::move(copy), unusedKey_);
}

std::optional<store::StoredDatabase>
PlainDatabaseStore::openSealed(const std::string& databasePath) {
    // Membership in changed stands for a broken seal, and only this way of opening looks at it;
    // open reads such a database all the same.
    if (changed.count(databasePath) != 0)
        return std::nullopt;
    return open(databasePath);
}

store::CommitState PlainDatabaseStore::commit(store::StoredDatabase& database,
                                              const store::BackupCopySettings& copies,
                                              crypto::BackupAppender* backup) {
    const std::string& databasePath = database.path();
    // Fails before anything is planned or written, so the stored database keeps its old contents.
    if (failEncrypt)
        platform::ThrowFileError(ENOSPC, databasePath);
    crypto::PreparedCommit commit(backupFolder_);
    commit.plan({databasePath});
    const std::string prepared = crypto::PreparedCommit::preparedPath(databasePath);
    platform::AtomicReplaceContents(prepared, database.readAll());
    commit.prepared(databasePath);
    // The seal is taken from the prepared file because the database's own path still holds the old
    // contents until commit.commit() below.
    if (backup)
        backup->prepareInto(commit, crypto::SealOfFile(prepared));
    const store::CommitState state = commit.commit();
    // Reached only when the commit did not throw, so failed attempts are not counted.
    ++reseals[databasePath];
    const auto name = store::BackupCopyName(databasePath, copies);
    // Copied after the commit so that the copy holds the new contents; a database listed in
    // changed gets none.
    if (copies.keepCopies && name && changed.count(databasePath) == 0)
        platform::CopyFileAtomically(databasePath, *name);
    return state;
}

std::unique_ptr<crypto::BackupAppender>
PlainDatabaseStore::openBackupStore(const std::string& number, const std::string& storageText) {
    // The appender keeps a reference to this store for its failure switches, so the store has to
    // outlive it, and a switch changed later still takes effect.
    return std::make_unique<PlainAppender>(storePath(number), indexPath(number), storageText,
                                           *this);
}

std::vector<std::string> PlainDatabaseStore::programFilePaths(const std::string& number) const {
    return {storePath(number), indexPath(number)};
}

} // namespace testsupport
