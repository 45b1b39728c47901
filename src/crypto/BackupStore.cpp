#include "crypto/BackupStore.h"

#include "crypto/CAescipher.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/KeyedSeal.h"
#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace crypto {

namespace {

constexpr size_t kChunk = platform::kIoBlockSize;

StoreCall IndexCall(ui::Prompter* prompter) {
    return CallFor(kDatabaseWorkDecryptFile, prompter);
}

// A count written as `write` writes it, and only so: digits with no sign, blank or leading zero,
// and whatever the writer puts behind them.
template <typename Write>
std::optional<uint64_t> CountWrittenBy(std::string_view text, const Write& write) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || write(value) != text)
        return std::nullopt;
    return value;
}

// Reads consecutive bytes of the backup file from an offset.
ByteSource ReaderAt(int fd, const std::string& path, uint64_t offset) {
    return [fd, &path, offset](uint8_t* data, size_t size) mutable {
        if (platform::ReadFullAt(fd, data, size, offset, path) != size)
            platform::ThrowFileCause(platform::kCauseEndOfFile, path);
        offset += size;
    };
}

void CopyBytes(const ByteSource& source, uint64_t count, const ByteSink& sink) {
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(count, kChunk)));
    while (count > 0) {
        const size_t now = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
        source(buffer.data(), now);
        sink(buffer.data(), now);
        count -= now;
    }
}

// Cuts the Backup File to length and leaves the descriptor there, for the next append.
void CutTo(int fd, uint64_t length, const std::string& path) {
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0 ||
        ::lseek(fd, static_cast<off_t>(length), SEEK_SET) < 0)
        platform::ThrowFileError(errno, path);
}

// Writes the index's new text beside it, and the seal that ties it to the Backup File of length
// bytes open at fd (as it will stand once the commit is done) and to the database's commit as its
// record will seal it then, for commit to put in place.
void PrepareBackupIndex(const BackupStoreAccess& access, std::string_view text, uint64_t length,
                        int fd, std::string_view databaseSeal, PreparedCommit& commit) {
    EncryptFromMemory(PreparedCommit::preparedPath(access.store.indexPath), text, access.key,
                      access.store.iv);
    commit.prepared(access.store.indexPath);
    PrepareSealFile(access.store.sealPath,
                    BackupStoreSeal(access.store, access.key, text, length, fd, databaseSeal),
                    commit);
}

uint64_t SizeOfFd(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        platform::ThrowFileError(errno, path);
    return static_cast<uint64_t>(st.st_size);
}

} // namespace

const char* const kMissingBackupFileMessage =
    "The backup file associated with this database does not exist!\n\nDarirudizi will try to "
    "repair the problem.";

bool EnsureBackupStore(const BackupStoreAccess& access, bool indexToo) {
    const BackupStore& store = access.store;
    int fileError = 0, indexError = 0;
    const bool fileMissing = !platform::TryStat(store.filePath, &fileError) && fileError == ENOENT;
    const bool indexMissing =
        indexToo && !platform::TryStat(store.indexPath, &indexError) && indexError == ENOENT;
    if (!fileMissing && !indexMissing)
        return false;
    if (access.prompter)
        access.prompter->error(kMissingBackupFileMessage);
    // The store is made again empty in an order that a run cut short between two steps leaves
    // repaired or still missing its Backup File, never an index that lists copies the file does
    // not hold: the seal first (it sealed what is lost), then the index (its copies went with the
    // file), the Backup File, and the seal of the empty store last. A Backup File that is there
    // beside a lost index keeps its bytes behind the end of the empty store, where no copy is
    // read from, until the next add cuts them off: its seal says so, as an add's does.
    platform::RemoveIfExists(store.sealPath);
    EncryptFromMemory(store.indexPath, "", access.key, store.iv);
    const platform::UniqueFd file = fileMissing ? platform::CreateExclusive(store.filePath)
                                                : platform::OpenRegularForUpdate(store.filePath);
    // The database stays as it is: the empty store is tied to the commit its record holds.
    WriteSealFile(store.sealPath,
                  BackupStoreSeal(store, access.key, "", 0, file.get(),
                                  RecordedDatabaseSeal(store, access.key),
                                  !fileMissing && SizeOfFd(file.get(), store.filePath) > 0));
    platform::SyncDirectoryOf(store.filePath);
    return fileMissing;
}

std::optional<BackupIndexEntry> ParseBackupIndexEntry(std::string_view line) {
    line = platform::StripLineEnd(line);
    const std::vector<std::string_view> fields = platform::SplitFields(line);
    // A separator behind the last field makes no field of its own.
    if (fields.size() != 4 || line.ends_with(platform::kFieldSeparator))
        return std::nullopt;
    const std::string_view path = fields[0];
    const std::string_view letter = fields[1];
    if (!platform::IsEscapedAbsolutePath(path) || (letter != std::string_view(&kCopyEncrypted, 1) &&
                                                   letter != std::string_view(&kCopyPlain, 1)))
        return std::nullopt;
    const std::optional<uint64_t> storedLength = CountWrittenBy(fields[2], [](uint64_t value) {
        return platform::FormatFixed(static_cast<double>(value), 2);
    });
    const std::optional<uint64_t> size =
        CountWrittenBy(fields[3], [](uint64_t value) { return platform::FormatUnsigned(value); });
    if (!storedLength || !size ||
        *storedLength != BackupCopyEncoder::StoredLength(letter.front(), *size))
        return std::nullopt;
    return BackupIndexEntry{platform::UnescapeRecordText(path), letter.front(), *storedLength,
                            *size};
}

void AppendBackupIndexEntry(std::string& out, std::string_view path, char letter,
                            uint64_t storedLength, uint64_t size) {
    platform::AppendEscapedRecordText(out, path);
    out += platform::kFieldSeparator;
    out += letter;
    out += platform::kFieldSeparator;
    out += platform::FormatFixed(static_cast<double>(storedLength), 2);
    out += platform::kFieldSeparator;
    out += platform::FormatUnsigned(size);
    out += platform::kCrLf;
}

std::string FormatBackupIndexEntry(const BackupIndexEntry& entry) {
    std::string line;
    AppendBackupIndexEntry(line, entry.path, entry.letter, entry.storedLength, entry.size);
    return line;
}

uint64_t StoredLengthOf(std::span<const BackupIndexEntry> entries) {
    uint64_t sum = 0;
    for (const BackupIndexEntry& entry : entries)
        sum += entry.storedLength;
    return sum;
}

std::optional<std::vector<BackupIndexEntry>> ParseBackupIndex(std::string_view text) {
    std::vector<BackupIndexEntry> entries;
    for (const std::string_view line : platform::SplitLines(text)) {
        std::optional<BackupIndexEntry> entry = ParseBackupIndexEntry(line);
        if (!entry)
            return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

std::vector<BackupIndexEntry> WholeBackupIndex(const BackupStore& store, std::string_view text,
                                               std::optional<uint64_t> backupFileSize) {
    std::optional<std::vector<BackupIndexEntry>> entries = ParseBackupIndex(text);
    if (!entries || (backupFileSize && StoredLengthOf(*entries) > *backupFileSize))
        throw ui::DamagedFile(store.indexPath);
    return std::move(*entries);
}

BackupStore BackupStoreOf(std::string_view backupFolder, int64_t number) {
    BackupStore store;
    store.indexPath = BackupIndexPath(backupFolder, number);
    store.filePath = BackupFilePath(backupFolder, number);
    store.sealPath = BackupSealPath(backupFolder, number);
    store.iv = BackupIv(store.indexPath);
    store.number = number;
    return store;
}

int64_t CreateBackupStore(std::string_view backupFolder, int64_t firstNumber, const FileKey& key,
                          std::string_view databaseSeal) {
    for (int64_t number = firstNumber;; ++number) {
        const BackupStore store = BackupStoreOf(backupFolder, number);
        if (platform::TryStat(store.filePath) || platform::TryStat(store.indexPath))
            continue;
        platform::RemoveIfExists(store.sealPath);
        const platform::UniqueFd file = platform::CreateExclusive(store.filePath);
        try {
            platform::CreateExclusive(store.indexPath);
            WriteSealFile(store.sealPath,
                          BackupStoreSeal(store, key, "", 0, file.get(), databaseSeal));
        } catch (...) {
            platform::RemoveIfExists(store.indexPath);
            platform::RemoveIfExists(store.filePath);
            throw;
        }
        platform::SyncDirectoryOf(store.filePath);
        return number;
    }
}

std::string ReadBackupIndexText(const BackupStoreAccess& access) {
    return DecryptToMemory(access.store.indexPath, access.key, access.store.iv,
                           IndexCall(access.prompter))
        .text;
}

namespace {

// The end of an "N" copy whose last block carries a tail, and how many data bytes precede it.
struct CopyTail {
    uint64_t end = 0;
    size_t dataBytes = 0;
    bool oneBlock = false;

    uint64_t start() const { return end - (oneBlock ? 16 : 32); }
};

// Tails at most this far apart are read in one read: a page costs less than a call.
constexpr uint64_t kTailGap = 4096;
constexpr uint64_t kTailReadMost = uint64_t{1} << 20;

} // namespace

void ProveBackupIndexFits(const BackupStore& store, const FileKey& key,
                          std::span<const BackupIndexEntry> entries, int fd) {
    std::vector<CopyTail> tails;
    uint64_t offset = 0;
    for (const BackupIndexEntry& entry : entries) {
        offset += entry.storedLength;
        const size_t dataBytes = static_cast<size_t>(entry.size % 16);
        if (entry.letter == kCopyEncrypted && dataBytes != 0)
            tails.push_back({offset, dataBytes, entry.storedLength == 16});
    }
    if (tails.empty())
        return;
    CAescipher decryptor;
    decryptor.Init(CAescipher::kModeEcb, CAescipher::kDecrypt, key.data(), CAescipher::kKey256);
    std::vector<uint8_t> buffer;
    for (size_t first = 0; first < tails.size();) {
        const uint64_t start = tails[first].start();
        size_t last = first + 1;
        while (last < tails.size() && tails[last].start() <= tails[last - 1].end + kTailGap &&
               tails[last].end - start <= kTailReadMost)
            ++last;
        const size_t length = static_cast<size_t>(tails[last - 1].end - start);
        buffer.resize(length);
        if (platform::ReadFullAt(fd, buffer.data(), length, start, store.filePath) != length)
            throw ui::DamagedFile(store.indexPath); // the file ends before the copies do
        for (size_t i = first; i < last; ++i) {
            const uint8_t* lastBlock = buffer.data() + (tails[i].end - start - 16);
            if (!FinalBlockTailHolds(decryptor, tails[i].oneBlock ? nullptr : lastBlock - 16,
                                     lastBlock, tails[i].dataBytes))
                throw ui::DamagedFile(store.indexPath);
        }
        first = last;
    }
}

namespace {

// The Backup File's bytes that the seal holds besides the index: those that end the copies, which
// any bytes put in front of the copies or taken from among them move.
constexpr uint64_t kSealedEndBytes = 32;

// The seal an earlier build wrote: one over the index, the length and the end together.
constexpr std::string_view kEarlierSealPurpose = "backup store";
// This build's: the index and the end each sealed on a line of their own, so that the one that
// fails names its file, and the seal file sealed whole, so that a spoilt one names itself.
constexpr std::string_view kIndexSealPurpose = "backup store index";
constexpr std::string_view kEndSealPurpose = "backup store end";
// This build's: the commit of the database the store was written with, as its record seals it.
constexpr std::string_view kDatabaseSealPurpose = "backup store database";
constexpr std::string_view kSealFilePurpose = "backup store seal file";

// The last bytes of the copies that end at length; throws ui::DamagedFile naming the Backup File
// when it ends before they do.
std::string SealedEnd(const BackupStore& store, uint64_t length, int fd) {
    const uint64_t endLength = std::min(length, kSealedEndBytes);
    std::string end(static_cast<size_t>(endLength), '\0');
    if (platform::ReadFullAt(fd, end.data(), end.size(), length - endLength, store.filePath) !=
        end.size())
        throw ui::DamagedFile(store.filePath);
    return end;
}

std::string IndexSeal(const BackupStore& store, const FileKey& key, std::string_view indexText) {
    return KeyedSeal(key, kIndexSealPurpose, {store.indexPath, indexText});
}

std::string EndSeal(const BackupStore& store, const FileKey& key, uint64_t length, int fd) {
    return KeyedSeal(
        key, kEndSealPurpose,
        {store.indexPath, platform::FormatUnsigned(length), SealedEnd(store, length, fd)});
}

std::string DatabaseSeal(const BackupStore& store, const FileKey& key,
                         std::string_view databaseSeal) {
    return KeyedSeal(key, kDatabaseSealPurpose, {store.indexPath, databaseSeal});
}

std::string SealOfSealFile(const BackupStore& store, const FileKey& key, std::string_view body) {
    return KeyedSeal(key, kSealFilePurpose, {store.indexPath, body});
}

// The seals a seal file with a form line holds: the index's, the end's and, in this build's form,
// the database's (empty in the previous form). Nothing for any other file.
struct SealedParts {
    std::string index;
    std::string end;
    std::string database;
    // The seal says that an add was appending behind the sealed end when it was written.
    bool appendUnderWay = false;
};
std::optional<SealedParts> PartsOf(const SealFile& file, std::string_view formLine, size_t lines) {
    const std::string_view body = file.body;
    if (!body.starts_with(formLine))
        return std::nullopt;
    const std::string_view seals = body.substr(formLine.size());
    constexpr size_t kLine = 65; // 64 digits and LF
    if (seals.size() != lines * kLine)
        return std::nullopt;
    std::vector<std::string> parts;
    for (size_t at = 0; at < seals.size(); at += kLine) {
        if (seals[at + kLine - 1] != '\n')
            return std::nullopt;
        parts.emplace_back(seals.substr(at, kLine - 1));
    }
    parts.resize(3);
    return SealedParts{parts[0], parts[1], parts[2]};
}
std::optional<SealedParts> PartsOf(const SealFile& file) {
    if (file.body.ends_with(kAppendUnderWayLine)) {
        SealFile without = file;
        without.body.resize(file.body.size() - kAppendUnderWayLine.size());
        std::optional<SealedParts> parts = PartsOf(without, kBackupSealFormLine, 3);
        if (parts)
            parts->appendUnderWay = true;
        return parts;
    }
    return PartsOf(file, kBackupSealFormLine, 3);
}

// Whether the seal an earlier build wrote holds for the store as it stands.
bool EarlierSealHolds(const BackupStore& store, const FileKey& key, const SealFile& file,
                      std::string_view indexText, uint64_t length, int fd) {
    return file.body.empty() &&
           file.seal == KeyedSeal(key, kEarlierSealPurpose,
                                  {store.indexPath, indexText, platform::FormatUnsigned(length),
                                   SealedEnd(store, length, fd)});
}

} // namespace

SealFile BackupStoreSeal(const BackupStore& store, const FileKey& key, std::string_view indexText,
                         uint64_t length, int fd, std::string_view databaseSeal,
                         bool appendUnderWay) {
    SealFile file;
    file.body = std::string(kBackupSealFormLine) + IndexSeal(store, key, indexText) + "\n" +
                EndSeal(store, key, length, fd) + "\n" + DatabaseSeal(store, key, databaseSeal) +
                "\n";
    if (appendUnderWay)
        file.body += kAppendUnderWayLine;
    file.seal = SealOfSealFile(store, key, file.body);
    return file;
}

bool IsThisBuildsBackupSeal(const std::string& sealPath) {
    try {
        const std::optional<SealFile> file = ReadSealFile(sealPath);
        return file && (file->body.starts_with(kBackupSealFormLine) ||
                        file->body.starts_with(kPreviousBackupSealFormLine));
    } catch (const platform::FileError&) {
        return false;
    }
}

std::string RecordedDatabaseSeal(const BackupStore& store, const FileKey& key) {
    const std::string text =
        DecryptToMemory(InFolder(platform::DirName(store.indexPath), kDatabaseIndexName), key,
                        IndexIv(), StoreCall{MissingInput::Silent, {}, nullptr, nullptr})
            .text;
    for (const std::string_view line : platform::SplitLines(text)) {
        const std::optional<DatabaseIndexRecord> record = ParseDatabaseIndexRecord(line);
        if (record && record->backupNumber() == store.number)
            return record->seal;
    }
    return {};
}

std::string BytesBehindCopiesText(const BackupStore& store) {
    return "The file " + store.filePath + " holds bytes behind the copies that its index " +
           store.indexPath +
           " lists, and no add was under way there: the index and its seal may have been put "
           "back from an earlier commit.";
}

std::string MissingBackupSealText(std::string_view sealPath) {
    return "The file " + std::string(sealPath) +
           " is missing: without it nothing shows that the backup store beside it is as "
           "Darirudizi wrote it.";
}

namespace {

// The seal file of a store, which every store carries once an earlier build's files are brought
// up: a missing one is damage, never a sign of age, and an empty one (what a crash may leave)
// names the seal, not the files it seals.
SealFile StoreSealFile(const BackupStore& store) {
    std::optional<SealFile> seal = ReadSealFile(store.sealPath);
    if (!seal)
        throw ui::DamagedFile(store.sealPath, MissingBackupSealText(store.sealPath));
    if (seal->seal.empty())
        throw ui::DamagedFile(store.sealPath);
    return std::move(*seal);
}

} // namespace

namespace {

// Holds the seal file's parts, read in the form given, to the store: a seal file of another form
// (an earlier build's, after the bring-up), another key's or one spoilt is the seal's own damage;
// only one that holds names what it seals, the index or the Backup File. Returns the parts.
SealedParts ProveSealedParts(const BackupStore& store, const FileKey& key, const SealFile& seal,
                             std::optional<SealedParts> parts, std::string_view indexText,
                             uint64_t length, int fd) {
    if (!parts || seal.seal != SealOfSealFile(store, key, seal.body))
        throw ui::DamagedFile(store.sealPath);
    if (parts->index != IndexSeal(store, key, indexText))
        throw ui::DamagedFile(store.indexPath);
    if (SizeOfFd(fd, store.filePath) < length || parts->end != EndSeal(store, key, length, fd))
        throw ui::DamagedFile(store.filePath);
    return std::move(*parts);
}

} // namespace

bool ProveBackupEntries(const BackupStore& store, const FileKey& key, std::string_view indexText,
                        std::span<const BackupIndexEntry> entries, int fd) {
    const SealFile seal = StoreSealFile(store);
    const uint64_t length = StoredLengthOf(entries);
    const SealedParts parts =
        ProveSealedParts(store, key, seal, PartsOf(seal), indexText, length, fd);
    // An index and its seal of an earlier commit, beside a database written since: the bytes
    // behind their end are later copies, not an append cut short.
    if (parts.database != DatabaseSeal(store, key, RecordedDatabaseSeal(store, key)))
        throw ui::DamagedFile(store.indexPath);
    // Bytes behind the sealed end are an add's copies that no commit took only where the seal
    // says that an add was appending there: beside a whole earlier set put back (the database,
    // its record, the index and the seal of one commit), they are the copies of later commits.
    if (SizeOfFd(fd, store.filePath) == length)
        return false;
    if (!parts.appendUnderWay)
        throw ui::DamagedFile(store.filePath, BytesBehindCopiesText(store));
    return true;
}

void MarkAppendUnderWay(const BackupStore& store, const FileKey& key, bool underWay) {
    const SealFile seal = StoreSealFile(store);
    std::optional<SealedParts> parts = PartsOf(seal);
    if (!parts || seal.seal != SealOfSealFile(store, key, seal.body))
        throw ui::DamagedFile(store.sealPath);
    if (parts->appendUnderWay == underWay)
        return;
    SealFile marked;
    marked.body = underWay ? seal.body + std::string(kAppendUnderWayLine)
                           : seal.body.substr(0, seal.body.size() - kAppendUnderWayLine.size());
    marked.seal = SealOfSealFile(store, key, marked.body);
    WriteSealFile(store.sealPath, marked);
}

void CutUnfinishedAdds(const std::string& backupFolder, const FileKey& key) {
    std::vector<int64_t> numbers;
    try {
        numbers = BackupStoreNumbers(backupFolder);
    } catch (const platform::FileError&) {
        return;
    }
    for (const int64_t number : numbers) {
        const BackupStore store = BackupStoreOf(backupFolder, number);
        try {
            const std::optional<SealFile> seal = ReadSealFile(store.sealPath);
            if (!seal || !seal->body.ends_with(kAppendUnderWayLine))
                continue;
            const platform::UniqueFd file = platform::OpenRegularForUpdate(store.filePath);
            const std::string text = DecryptToMemory(store.indexPath, key, store.iv, {}).text;
            const std::vector<BackupIndexEntry> entries =
                WholeBackupIndex(store, text, std::nullopt);
            if (ProveBackupEntries(store, key, text, entries, file.get())) {
                CutTo(file.get(), StoredLengthOf(entries), store.filePath);
                platform::SyncData(file.get(), store.filePath);
            }
            MarkAppendUnderWay(store, key, false);
        } catch (const ui::DamagedFile&) {
            // named by the next operation that opens the store
        } catch (const platform::FileError&) {
        }
    }
}

void BringUpBackupStore(const BackupStore& store, const FileKey& key, PreparedCommit& commit) {
    const std::optional<SealFile> seal = ReadSealFile(store.sealPath);
    if ((seal && PartsOf(*seal)) || !platform::TryStat(store.filePath))
        return;
    const std::optional<SealedParts> previous =
        seal ? PartsOf(*seal, kPreviousBackupSealFormLine, 2) : std::nullopt;
    const platform::OpenedFile file = platform::OpenRegularForRead(store.filePath);
    const std::string text = DecryptToMemory(store.indexPath, key, store.iv, {}).text;
    const std::vector<BackupIndexEntry> entries = WholeBackupIndex(store, text, file.facts.size);
    const uint64_t length = StoredLengthOf(entries);
    // No earlier build said where an add was appending: bytes behind the copies its index
    // places are an append cut short or the copies of a later commit, and nothing tells which.
    if (file.facts.size > length && seal)
        throw ui::DamagedFile(store.filePath, BytesBehindCopiesText(store));
    if (previous) {
        // Sealed in the previous form, which did not tie the store to its database's commit.
        ProveSealedParts(store, key, *seal, previous, text, length, file.fd.get());
    } else if (seal) {
        // Sealed in the earlier form: held to that seal, and sealed anew in this build's.
        if (!EarlierSealHolds(store, key, *seal, text, length, file.fd.get()))
            throw ui::DamagedFile(store.indexPath);
    } else {
        // Bytes behind the copies the index places are what an append cut short leaves, and
        // what an index cut at a line end leaves (every copy, where it is cut to nothing): an
        // earlier build kept no record that tells the two apart, so neither is taken on the
        // index's word.
        if (length != file.facts.size)
            throw ui::DamagedFile(store.indexPath);
        ProveBackupIndexFits(store, key, entries, file.fd.get());
    }
    PrepareSealFile(
        store.sealPath,
        BackupStoreSeal(store, key, text, length, file.fd.get(), RecordedDatabaseSeal(store, key)),
        commit);
}

void PrepareStoreSealFollowing(const BackupStore& store, const FileKey& key,
                               std::string_view databaseSeal, PreparedCommit& commit) {
    std::string text;
    std::vector<BackupIndexEntry> entries;
    std::optional<platform::OpenedFile> file;
    bool appendUnderWay = false;
    try {
        if (!platform::TryStat(store.filePath) || !platform::TryStat(store.indexPath))
            return;
        file.emplace(platform::OpenRegularForRead(store.filePath));
        text = DecryptToMemory(store.indexPath, key, store.iv, {}).text;
        entries = WholeBackupIndex(store, text, std::nullopt);
        appendUnderWay = ProveBackupEntries(store, key, text, entries, file->fd.get());
    } catch (const ui::DamagedFile&) {
        return;
    } catch (const platform::FileError&) {
        return;
    }
    commit.plan({store.sealPath});
    PrepareSealFile(store.sealPath,
                    BackupStoreSeal(store, key, text, StoredLengthOf(entries), file->fd.get(),
                                    databaseSeal, appendUnderWay),
                    commit);
}

void ProveBackupStore(const BackupStoreAccess& access) {
    const BackupStore& store = access.store;
    const platform::OpenedFile file = platform::OpenRegularForRead(store.filePath);
    // A missing index is a FileError here: whoever read it first has said so.
    const std::string text = DecryptToMemory(store.indexPath, access.key, store.iv, {}).text;
    ProveBackupEntries(store, access.key, text, WholeBackupIndex(store, text, std::nullopt),
                       file.fd.get());
}

std::vector<BackupIndexEntry> ReadBackupIndex(const BackupStoreAccess& access) {
    const std::string text = ReadBackupIndexText(access);
    if (!platform::TryStat(access.store.filePath))
        return WholeBackupIndex(access.store, text, std::nullopt);
    const platform::OpenedFile file = platform::OpenRegularForRead(access.store.filePath);
    std::vector<BackupIndexEntry> entries = WholeBackupIndex(access.store, text, std::nullopt);
    ProveBackupEntries(access.store, access.key, text, entries, file.fd.get());
    return entries;
}

std::optional<BackupCopyLocation> FindBackupCopy(std::span<const BackupIndexEntry> entries,
                                                 std::string_view path) {
    uint64_t offset = 0;
    for (const BackupIndexEntry& entry : entries) {
        if (entry.path == path)
            return BackupCopyLocation{entry, offset};
        offset += entry.storedLength;
    }
    return std::nullopt;
}

std::optional<BackupCopyLocation> FindBackupCopy(const BackupStoreAccess& access,
                                                 std::string_view path) {
    return FindBackupCopy(ReadBackupIndex(access), path);
}

namespace {

// The Backup File, checked to hold the whole copy at its offset.
platform::OpenedFile OpenForExtract(const BackupStoreAccess& access,
                                    const BackupCopyLocation& location) {
    const BackupStore& store = access.store;
    const BackupIndexEntry& entry = location.entry;
    platform::OpenedFile file = platform::OpenRegularForRead(store.filePath);
    if (location.offset + entry.storedLength > file.facts.size ||
        (entry.letter == kCopyEncrypted && entry.storedLength % 16 != 0))
        platform::ThrowFileCause(platform::kCauseEndOfFile, store.filePath);
    return file;
}

void ProduceBackupCopy(const BackupStoreAccess& access, const BackupCopyLocation& location,
                       const platform::OpenedFile& file, const ByteSink& sink,
                       const ByteProgress& progress = {}) {
    const BackupStore& store = access.store;
    const BackupIndexEntry& entry = location.entry;
    const ByteSource read = ReaderAt(file.fd.get(), store.filePath, location.offset);
    const ByteSource source = [&](uint8_t* data, size_t size) {
        read(data, size);
        if (progress)
            progress(size);
    };
    if (entry.letter == kCopyEncrypted)
        DecryptBlocks(access.key, store.iv, entry.storedLength / 16, EndRule::ByteCount, entry.size,
                      source, sink);
    else
        CopyBytes(source, entry.storedLength, sink);
}

} // namespace

void ExtractBackupCopy(const BackupStoreAccess& access, const BackupCopyLocation& location,
                       const std::string& destinationPath) {
    const platform::OpenedFile file = OpenForExtract(access, location);
    WriteWorkingCopy(destinationPath, [&](const ByteSink& sink) {
        ProduceBackupCopy(access, location, file, sink);
    });
}

void ExtractBackupCopyInto(const BackupStoreAccess& access, const BackupCopyLocation& location,
                           int destination, const std::string& destinationPath,
                           const ByteProgress& progress) {
    const platform::OpenedFile file = OpenForExtract(access, location);
    platform::BlockWriter writer(destination, destinationPath);
    ProduceBackupCopy(
        access, location, file, [&](const uint8_t* data, size_t size) { writer.write(data, size); },
        progress);
    writer.flush();
}

BackupStoreWriter::BackupStoreWriter(BackupStoreAccess access, char letter)
    : access_(std::move(access)), letter_(letter) {
    const BackupStore& store = access_.store;
    // A commit still pending may hold the index that names copies behind the end the stored one
    // gives: cutting there would lose them.
    CompletePendingCommit(platform::DirName(store.indexPath));
    // A store whose Backup File was lost is made again empty, its index with it, and unsealed:
    // it proves as empty and is sealed at the commit.
    EnsureBackupStore(access_);
    indexText_ = ReadBackupIndexText(access_);
    file_ = platform::OpenRegularForUpdate(store.filePath);
    // The end the index gives is where the file is cut: only an index that reads whole and fits
    // the file gives it, and only an unfinished append leaves bytes behind the copies it places.
    const std::vector<BackupIndexEntry> entries = WholeBackupIndex(store, indexText_, std::nullopt);
    ProveBackupEntries(store, access_.key, indexText_, entries, file_.get());
    const uint64_t end = StoredLengthOf(entries);
    CutTo(file_.get(), end, store.filePath);
    // The seal says that an add appends behind its end before the first byte goes there: the
    // bytes a run cut short leaves are then told from copies that a commit took and an index put
    // back no longer names. The commit that takes the copies seals the store without it, and so
    // does a run that leaves the store as it found it, once the cut is on the disk.
    MarkAppendUnderWay(store, access_.key, true);
    openedIndexText_ = indexText_;
    initial_ = {end, indexText_.size()};
    storeLength_ = end;
    // Copies are read back only to restore a file.
    writeback_.emplace(file_.get(), true);
    appendBehind_.emplace(file_.get(), store.filePath, *writeback_);
}

BackupCopyEncoder::BackupCopyEncoder(const BackupCopyFormat& format, ByteSink sink)
    : sink_(std::move(sink)) {
    if (format.letter == kCopyEncrypted)
        encryptor_.emplace(*format.key, format.iv,
                           [this](const uint8_t* data, size_t size) { sink_(data, size); });
}

void BackupCopyEncoder::push(const uint8_t* data, size_t size) {
    bytesIn_ += size;
    if (encryptor_)
        encryptor_->push(data, size);
    else if (size > 0)
        sink_(data, size);
}

void BackupCopyEncoder::finish() {
    if (encryptor_)
        encryptor_->finish();
}

namespace {

void AppendOrThrow(platform::PooledBuffer& room, const uint8_t* data, size_t size) {
    if (!room.append(data, size))
        throw std::logic_error("no room for a backup copy's bytes");
}

} // namespace

void BackupCopyEncoder::pushInto(const uint8_t* data, size_t size, platform::PooledBuffer& room) {
    if (!encryptor_) {
        bytesIn_ += size;
        AppendOrThrow(room, data, size);
        return;
    }
    while (size > 0) {
        // Whole blocks go where the room lies side by side; a run too short for one block (it
        // does not end on a block) takes the next block through a block of its own.
        const std::span<uint8_t> next = room.nextRoom();
        const size_t blockRoom = next.size() / 16 * 16;
        const size_t carried = static_cast<size_t>(encryptor_->bytesIn() % 16);
        if (blockRoom == 0) {
            uint8_t block[32];
            const size_t now = std::min(size, 16 - carried);
            const size_t written = encryptor_->pushTo(data, now, block);
            bytesIn_ += now;
            AppendOrThrow(room, block, written);
            data += now;
            size -= now;
            continue;
        }
        const size_t now = std::min(size, blockRoom - carried);
        room.took(encryptor_->pushTo(data, now, next.data()));
        bytesIn_ += now;
        data += now;
        size -= now;
    }
}

void BackupCopyEncoder::finishInto(platform::PooledBuffer& room) {
    if (!encryptor_)
        return;
    uint8_t block[16];
    AppendOrThrow(room, block, encryptor_->finishTo(block));
}

uint64_t BackupCopyEncoder::StoredLength(char letter, uint64_t size) {
    return letter == kCopyEncrypted ? (size + 15) / 16 * 16 : size;
}

uint64_t BackupCopyEncoder::SizeThatFills(char letter, uint64_t stored) {
    return letter == kCopyEncrypted ? stored / 16 * 16 : stored;
}

BackupIndexEntry BackupAppender::appendMade(MadeCopy&&, int, const std::string&, uint64_t) {
    throw std::logic_error("this backup store makes every copy itself");
}

std::optional<BackupCopyFormat> BackupStoreWriter::madeAheadFormat() const {
    if (letter_ != kCopyEncrypted)
        return std::nullopt;
    return format();
}

uint64_t BackupStoreWriter::writeRest(BackupCopyEncoder& encoder, int fd, const std::string& path,
                                      uint64_t size, int file) {
    uint64_t stored = 0;
    encoder.redirect([&](const uint8_t* data, size_t n) {
        platform::WriteAll(file, data, n, access_.store.filePath);
        stored += n;
    });
    buffer_.resize(kChunk);
    for (uint64_t offset = encoder.bytesIn(); offset < size;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size - offset, kChunk));
        if (platform::ReadFullAt(fd, buffer_.data(), want, offset, path) != want)
            platform::ThrowFileCause(platform::kCauseEndOfFile, path);
        encoder.push(buffer_.data(), want);
        offset += want;
    }
    encoder.finish();
    return stored;
}

BackupIndexEntry BackupStoreWriter::append(int fd, const std::string& path, uint64_t size) {
    return appendCopy(path, size, [&](int file) {
        BackupCopyEncoder encoder(format(), {});
        return writeRest(encoder, fd, path, size, file);
    });
}

BackupIndexEntry BackupStoreWriter::appendMade(MadeCopy&& copy, int fd, const std::string& path,
                                               uint64_t size) {
    if (!copy.rest) {
        const uint64_t stored = copy.storedLength();
        held_.push_back(
            {mark(), {std::move(copy.stored), std::move(copy.storedFile), copy.storedFileLength}});
        storeLength_ += stored;
        AppendBackupIndexEntry(indexText_, path, letter_, stored, size);
        return {path, letter_, stored, size};
    }
    return appendCopy(path, size, [&](int file) {
        std::vector<iovec> pieces = copy.stored.pieces();
        platform::WriteAllPieces(file, pieces, access_.store.filePath);
        uint64_t stored = copy.stored.size();
        if (copy.rest)
            stored += writeRest(*copy.rest, fd, path, size, file);
        return stored;
    });
}

BackupIndexEntry BackupStoreWriter::appendCopy(const std::string& path, uint64_t size,
                                               const std::function<uint64_t(int file)>& write) {
    waitWritten();
    const BackupStore& store = access_.store;
    const uint64_t before = storeLength_;
    try {
        // At the end the index will give, whatever a failed cut-back left behind it; a write or
        // a cut that went through leaves the file there.
        if (!atEnd_ && ::lseek(file_.get(), static_cast<off_t>(before), SEEK_SET) < 0)
            platform::ThrowFileError(errno, store.filePath);
        atEnd_ = false;
        const uint64_t stored = write(file_.get());
        atEnd_ = true;
        storeLength_ += stored;
        writeback_->wrote(stored);
        AppendBackupIndexEntry(indexText_, path, letter_, stored, size);
        return {path, letter_, stored, size};
    } catch (...) {
        storeLength_ = before;
        CutTo(file_.get(), before, store.filePath);
        atEnd_ = true;
        throw;
    }
}

void BackupStoreWriter::flush() {
    if (!held_.empty()) {
        std::vector<platform::AppendBehind::Piece> pieces;
        pieces.reserve(held_.size());
        for (HeldCopy& copy : held_) {
            behind_.push_back({copy.before, copy.before.storeLength + copy.stored.size()});
            pieces.push_back(std::move(copy.stored));
        }
        const uint64_t offset = held_.front().before.storeLength;
        held_.clear();
        atEnd_ = false; // the writing thread moves the file's offset
        appendBehind_->write(offset, std::move(pieces));
    }
    takeFailure();
    if (unreported_)
        throw *std::exchange(unreported_, std::nullopt);
}

void BackupStoreWriter::waitWritten() {
    flush();
    appendBehind_->wait();
    flush();
}

BackupAppender::Mark BackupStoreWriter::written() {
    const uint64_t to = appendBehind_->writtenTo();
    while (!behind_.empty() && behind_.front().end <= to)
        behind_.pop_front();
    if (!behind_.empty())
        return behind_.front().before;
    return held_.empty() ? mark() : held_.front().before;
}

void BackupStoreWriter::takeFailure() {
    std::optional<platform::AppendBehind::Failure> failure = appendBehind_->takeFailure();
    if (!failure)
        return;
    // The first copy the file does not hold whole: it and every copy behind it are gone.
    const auto failed = std::find_if(behind_.begin(), behind_.end(), [&](const Behind& copy) {
        return copy.end > failure->reached;
    });
    const Mark before = failed != behind_.end() ? failed->before
                        : held_.empty()         ? mark()
                                                : held_.front().before;
    behind_.clear();
    held_.clear();
    storeLength_ = before.storeLength;
    indexText_.resize(before.indexLength);
    try {
        CutTo(file_.get(), before.storeLength, access_.store.filePath);
        atEnd_ = true;
    } catch (const platform::FileError&) {
        // What stays is behind the end the index gives, as after a failed rollbackTo().
    }
    if (!unreported_)
        unreported_.emplace(failure->error, before);
}

void BackupStoreWriter::rollbackTo(const Mark& mark) {
    // Held copies behind the mark were never handed over: they go without touching the file,
    // which holds nothing behind the mark while any held copy stays.
    while (!held_.empty() && held_.back().before.indexLength >= mark.indexLength)
        held_.pop_back();
    if (held_.empty()) {
        // A copy that could not be written has already cut the store back further; it is told
        // at the next flush().
        appendBehind_->wait();
        takeFailure();
        behind_.clear();
    }
    if (mark.indexLength > indexText_.size())
        return;
    // The run forgets the copies first: bytes a failed cut leaves are behind the end the index
    // gives, where the next append or the commit writes over or cuts them.
    storeLength_ = mark.storeLength;
    indexText_.resize(mark.indexLength);
    if (!held_.empty())
        return;
    atEnd_ = false;
    CutTo(file_.get(), mark.storeLength, access_.store.filePath);
    atEnd_ = true;
}

void BackupStoreWriter::prepareInto(PreparedCommit& commit, std::string_view databaseSeal) {
    waitWritten();
    // The copies are on the disk before an index that names them can take its place.
    CutTo(file_.get(), storeLength_, access_.store.filePath);
    platform::SyncData(file_.get(), access_.store.filePath);
    if (indexText_ == openedIndexText_) {
        forgetAppend();
        return;
    }
    commit.plan({access_.store.indexPath, access_.store.sealPath});
    PrepareBackupIndex(access_, indexText_, storeLength_, file_.get(), databaseSeal, commit);
}

void BackupStoreWriter::rollback() {
    rollbackTo(initial_);
    platform::SyncData(file_.get(), access_.store.filePath);
    forgetAppend();
}

void BackupStoreWriter::forgetAppend() noexcept {
    // The store is as it was; a seal that still says an add appends (a full disk refuses the new
    // one) holds for it all the same, and the next add opens it as this one did.
    try {
        MarkAppendUnderWay(access_.store, access_.key, false);
    } catch (const platform::FileError&) {
    } catch (const ui::DamagedFile&) {
    }
}

std::string BackupNotCutBackText(std::string_view databasePath, const platform::FileError& error) {
    return "The backup files of " + std::string(databasePath) +
           " could not be put back as they were before the add.\n" +
           ui::ReasonText(error.causeName(), error.path());
}

uint64_t WriteBackupCopyData(const FileKey& key, const Iv& iv, const std::string& sourcePath,
                             char letter, const ByteSink& sink) {
    const platform::OpenedFile source = platform::OpenRegularForRead(sourcePath);
    return WriteBackupCopyData(key, iv, source.fd.get(), sourcePath, letter, sink);
}

uint64_t WriteBackupCopyData(const FileKey& key, const Iv& iv, int sourceFd,
                             const std::string& path, char letter, const ByteSink& sink) {
    std::vector<uint8_t> buffer(kChunk);
    BackupCopyEncoder encoder({&key, iv, letter}, sink);
    uint64_t total = 0;
    for (;;) {
        const size_t got = platform::ReadFullAt(sourceFd, buffer.data(), kChunk, total, path);
        total += got;
        encoder.push(buffer.data(), got);
        if (got < kChunk)
            break;
    }
    encoder.finish();
    return total;
}

namespace {

// A run of kept copies is moved at most this far before the next is begun, so that a rebuild that
// waits for its fates has moved what it could.
constexpr uint64_t kLongestRun = uint64_t(16) << 20;

// The new Backup File of a rebuild as it is written: kept copies that stand side by side are moved
// in one run, by the kernel where the file systems allow it, with the disk kept writing behind
// them; fresh copies go through the writer.
struct NewBackupFile {
    NewBackupFile(int oldFd, const std::string& oldPath, int fd, std::string path)
        : oldFd(oldFd), oldPath(oldPath), fd(fd), path(std::move(path)), writeback(fd),
          writer(fd, this->path) {}

    // Where the next copy begins in the new file.
    uint64_t end() const { return length + runLength; }

    // The copy of storedLength bytes at offset in the old file goes next.
    void keep(uint64_t offset, uint64_t storedLength) {
        if (runStart + runLength != offset || runLength >= kLongestRun)
            moveRun();
        if (runLength == 0)
            runStart = offset;
        runLength += storedLength;
    }
    void moveRun() {
        if (runLength == 0)
            return;
        writer.flush();
        platform::CopyFileRange(oldFd, runStart, runLength, fd, oldPath, path, progress);
        writeback.wrote(runLength);
        length += runLength;
        runLength = 0;
    }
    // Forgets every copy from length on: the next one goes there.
    void cutBackTo(uint64_t to) {
        runLength = 0;
        length = to;
        CutTo(fd, to, path);
    }

    int oldFd;
    const std::string& oldPath;
    int fd;
    std::string path;
    platform::WritebackBehind writeback;
    platform::BlockWriter writer;
    ByteProgress progress;
    uint64_t runStart = 0, runLength = 0;
    uint64_t length = 0; // moved and written
};

uint64_t SizeOfSource(const std::string& path) {
    const std::optional<platform::FileFacts> facts = platform::TryStat(path);
    return facts ? facts->size : 0;
}

bool SameFile(const platform::FileFacts& one, const platform::FileFacts& other) {
    return one.device == other.device && one.inode == other.inode && one.size == other.size;
}

} // namespace

struct RebuildAhead::State {
    std::atomic<bool> stop{false};
    bool finished = false; // every line's fate came, and every copy kept is moved
    std::string indexText;
    std::optional<platform::OpenedFile> old;
    std::optional<platform::UnnamedFile> file;
    std::optional<NewBackupFile> writing;
    std::vector<CopyFate> fates;   // as they were when moved
    std::vector<uint64_t> startOf; // where each line's copy begins in the new file
};

RebuildAhead::RebuildAhead(const BackupStoreAccess& access, ProvisionalFate fate)
    : store_(access.store), key_(access.key), fate_(std::move(fate)),
      state_(std::make_unique<State>()) {
    thread_ = std::thread([this] { run(); });
}

RebuildAhead::~RebuildAhead() {
    state_->stop = true;
    if (thread_.joinable())
        thread_.join();
}

void RebuildAhead::run() {
    State& state = *state_;
    try {
        // A missing file is the rebuild's to repair, and to say so.
        if (!platform::TryStat(store_.filePath) || !platform::TryStat(store_.indexPath))
            return;
        state.indexText = ReadBackupIndexText({store_, key_, nullptr});
        state.old.emplace(platform::OpenRegularForRead(store_.filePath));
        const std::vector<BackupIndexEntry> entries =
            WholeBackupIndex(store_, state.indexText, state.old->facts.size);
        state.file =
            platform::UnnamedFile::CreateBeside(PreparedCommit::preparedPath(store_.filePath));
        if (!state.file)
            return;
        state.writing.emplace(state.old->fd.get(), store_.filePath, state.file->fd(),
                              state.file->path());
        uint64_t offset = 0;
        for (size_t i = 0; i < entries.size() && !state.stop; ++i) {
            const std::optional<CopyFate> fate = fate_(i, entries[i]);
            if (!fate)
                return;
            state.startOf.push_back(state.writing->end());
            state.fates.push_back(*fate);
            if (*fate == CopyFate::Keep)
                state.writing->keep(offset, entries[i].storedLength);
            offset += entries[i].storedLength;
        }
        if (state.stop)
            return;
        state.writing->moveRun();
        state.finished = true;
    } catch (...) {
        // Nothing moved ahead serves: the rebuild meets the same and says so.
    }
}

namespace {

// Empties the store whatever its files hold: nothing is kept or moved on any file's word, so none
// has to prove. Where the store does not prove as it stands, the damage is told to gaveUp first:
// what it held is given up with it.
void EmptyBackupStore(const BackupStoreAccess& access, const BackupRebuild& rebuild,
                      PreparedCommit& commit, std::string_view databaseSeal) {
    const BackupStore& store = access.store;
    if (rebuild.gaveUp) {
        try {
            ProveBackupStore(access);
        } catch (const ui::DamagedFile& damaged) {
            rebuild.gaveUp(damaged.what());
        } catch (const platform::FileError& error) {
            rebuild.gaveUp(ui::CouldntText("read", error.path(), error.causeName()));
        }
    }
    if (rebuild.started)
        rebuild.started(0);
    const std::string newFile = PreparedCommit::preparedPath(store.filePath);
    platform::RemoveIfExists(newFile);
    const platform::UniqueFd file = platform::CreateExclusive(newFile);
    platform::SyncFile(file.get(), newFile);
    commit.prepared(store.filePath);
    PrepareBackupIndex(access, "", 0, file.get(), databaseSeal, commit);
}

} // namespace

void RebuildBackupStore(const BackupStoreAccess& access, const BackupRebuild& rebuild,
                        PreparedCommit& commit, std::string_view databaseSeal) {
    const BackupStore& store = access.store;
    if (rebuild.emptiesStore) {
        EmptyBackupStore(access, rebuild, commit, databaseSeal);
        return;
    }
    const bool copiesLost = EnsureBackupStore(access, true);
    const std::string indexText = copiesLost ? std::string() : ReadBackupIndexText(access);
    const std::vector<std::string_view> lines = platform::SplitLines(indexText);
    const platform::OpenedFile old = platform::OpenRegularForRead(store.filePath);
    // Every length below comes from the index: a rebuild from one that does not read whole would
    // cut the copies it keeps at the wrong bytes. A Backup File shorter than it gives is named by
    // the seal.
    const std::vector<BackupIndexEntry> entries = WholeBackupIndex(store, indexText, std::nullopt);
    const auto heldSource = [&](const std::string& path) {
        return rebuild.source ? rebuild.source(path) : nullptr;
    };
    const auto sizeOfSource = [&](const std::string& path) {
        const platform::OpenedFile* held = heldSource(path);
        return held ? held->facts.size : SizeOfSource(path);
    };
    std::vector<CopyFate> fates;
    uint64_t total = 0, moved = 0;
    for (const BackupIndexEntry& entry : entries) {
        fates.push_back(rebuild.decide ? rebuild.decide(entry) : CopyFate::Keep);
        total += entry.storedLength;
        if (fates.back() == CopyFate::Keep)
            moved += entry.storedLength;
        else if (fates.back() == CopyFate::Replace)
            moved += sizeOfSource(entry.path);
    }
    const std::vector<std::string> added =
        rebuild.added ? rebuild.added() : std::vector<std::string>{};
    for (const std::string& path : added)
        moved += sizeOfSource(path);

    const bool keepsAll = std::all_of(fates.begin(), fates.end(),
                                      [](CopyFate fate) { return fate == CopyFate::Keep; });
    if (!copiesLost && keepsAll && added.empty() && total == old.facts.size)
        return; // the store would come out as it stands
    // Kept copies are moved, and the bytes behind the last one dropped, by the index's word only
    // once its seal shows it is the one written with the file. The store is held to its seal even
    // where it keeps no copy: an index cut short keeps none of the copies its lost lines described.
    ProveBackupEntries(store, access.key, indexText, entries, old.fd.get());
    if (rebuild.started)
        rebuild.started(moved);

    // What was moved ahead serves while it was moved from this store, up to the first copy whose
    // fate turned out otherwise.
    RebuildAhead::State* ahead = rebuild.ahead ? rebuild.ahead->state_.get() : nullptr;
    if (ahead) {
        // Every fate is known by now: the thread ends by itself.
        if (rebuild.ahead->thread_.joinable())
            rebuild.ahead->thread_.join();
        if (!ahead->finished || copiesLost || ahead->indexText != indexText ||
            !SameFile(ahead->old->facts, old.facts))
            ahead = nullptr;
    }
    size_t from = 0;
    if (ahead) {
        // The work moved ahead holds one fate per line of the index it read, which is this one:
        // a line it never saw is a fault here, not a fate to guess.
        while (from < fates.size() && fates[from] == ahead->fates.at(from) &&
               fates[from] != CopyFate::Replace)
            ++from;
        if (from < fates.size())
            ahead->writing->cutBackTo(ahead->startOf.at(from));
        if (rebuild.progress)
            rebuild.progress(ahead->writing->length);
    }
    const std::string newFile = PreparedCommit::preparedPath(store.filePath);
    platform::UniqueFd created;
    std::optional<NewBackupFile> own;
    if (!ahead) {
        created = platform::CreateExclusive(newFile, true);
        own.emplace(old.fd.get(), store.filePath, created.get(), newFile);
    }
    NewBackupFile& out = ahead ? *ahead->writing : *own;
    out.progress = rebuild.progress;
    const ByteSink sink = [&](const uint8_t* data, size_t size) {
        out.writer.write(data, size);
        if (rebuild.progress)
            rebuild.progress(size);
    };
    const auto freshCopyLine = [&](const std::string& path) {
        out.moveRun();
        out.writer.flush();
        const uint64_t before = out.writer.written();
        BackupIndexEntry entry{path, rebuild.letter, 0, 0};
        const platform::OpenedFile* held = heldSource(path);
        entry.size = held ? WriteBackupCopyData(access.key, store.iv, held->fd.get(), path,
                                                rebuild.letter, sink)
                          : WriteBackupCopyData(access.key, store.iv, path, rebuild.letter, sink);
        out.writer.flush();
        entry.storedLength = out.writer.written() - before;
        out.length += entry.storedLength;
        return FormatBackupIndexEntry(entry);
    };

    std::string text;
    uint64_t offset = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        switch (fates[i]) {
        case CopyFate::Keep:
            if (i >= from)
                out.keep(offset, entries[i].storedLength);
            text += lines[i]; // as it stands, so a kept line keeps its bytes
            text += platform::kCrLf;
            break;
        case CopyFate::Replace:
            text += freshCopyLine(entries[i].path);
            break;
        case CopyFate::Drop:
            break;
        }
        offset += entries[i].storedLength;
    }
    out.moveRun();
    for (const std::string& path : added)
        text += freshCopyLine(path);
    out.writer.flush();
    if (ahead)
        ahead->file->replace(); // synced, then named as the prepared file
    else
        platform::SyncFile(out.fd, newFile);
    commit.prepared(store.filePath);

    // Kept copies went in by the kernel, past the writer.
    PrepareBackupIndex(access, text, SizeOfFd(out.fd, newFile), out.fd, databaseSeal, commit);
}

void PreparedRebuild::prepareInto(PreparedCommit& commit, std::string_view databaseSeal) {
    commit.plan({access_.store.filePath, access_.store.indexPath, access_.store.sealPath});
    RebuildBackupStore(access_, rebuild_, commit, databaseSeal);
}

bool HasEncryptedCopies(std::span<const BackupIndexEntry> entries) {
    return std::any_of(entries.begin(), entries.end(), [](const BackupIndexEntry& entry) {
        return entry.letter == kCopyEncrypted;
    });
}

void RekeyBackupFile(const BackupStore& store, std::span<const BackupIndexEntry> entries,
                     const FileKey& oldKey, const FileKey& newKey, const std::string& outputPath) {
    platform::OpenedFile file = platform::OpenRegularForRead(store.filePath);
    if (StoredLengthOf(entries) > file.facts.size)
        platform::ThrowFileCause(platform::kCauseEndOfFile, store.filePath);
    platform::UniqueFd out = platform::CreateExclusive(outputPath, true);
    try {
        if (::fchmod(out.get(), file.facts.mode & 07777) != 0)
            platform::ThrowFileError(errno, outputPath);
        platform::BlockWriter writer(out.get(), outputPath);
        const ByteSink sink = [&](const uint8_t* data, size_t size) { writer.write(data, size); };
        uint64_t offset = 0;
        for (const BackupIndexEntry& entry : entries) {
            const ByteSource source = ReaderAt(file.fd.get(), store.filePath, offset);
            offset += entry.storedLength;
            if (entry.letter != kCopyEncrypted || entry.storedLength % 16 != 0) {
                CopyBytes(source, entry.storedLength, sink);
                continue;
            }
            // Re-encrypting the file's own bytes keeps the copy exactly as a fresh one; a size
            // that does not fit the stored length is re-keyed block by block instead.
            const bool sizeFits = (entry.size + 15) / 16 * 16 == entry.storedLength;
            CbcEncryptor encryptor(newKey, store.iv, sink);
            DecryptBlocks(oldKey, store.iv, entry.storedLength / 16,
                          sizeFits ? EndRule::ByteCount : EndRule::WholeBlocks, entry.size, source,
                          [&](const uint8_t* data, size_t size) { encryptor.push(data, size); });
            encryptor.finish();
        }
        writer.flush();
        platform::SyncFile(out.get(), outputPath);
    } catch (...) {
        out.reset();
        platform::RemoveIfExists(outputPath);
        throw;
    }
}

} // namespace crypto
