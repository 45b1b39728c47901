#pragma once

#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "crypto/KeyedSeal.h"
#include "platform/AppendBehind.h"
#include "platform/BlockPool.h"
#include "platform/FileError.h"
#include "platform/SafeFile.h"
#include "platform/UniqueFd.h"
#include "platform/WritebackBehind.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ui {
class Prompter;
}

// The backup store of a file-contents or complete-system database: "Backup Index N" (encrypted,
// one line per copy: path, letter, stored length "%.2lf", size) and "Backup File N" (the copies
// end to end). An "N" copy is the file encrypted under the vector of the index's path, chained
// afresh for each copy; a "P" copy is the file's bytes. "Backup Seal N" beside them ties the two
// together (BackupStoreSeal); a store an earlier build wrote without one is sealed, or named, once
// (store/BringUpEarlierFiles.h).
namespace crypto {

class PreparedCommit;

inline constexpr char kCopyEncrypted = 'N';
inline constexpr char kCopyPlain = 'P';

struct BackupIndexEntry {
    std::string path; // as the database lists it (unescaped)
    char letter = kCopyEncrypted;
    uint64_t storedLength = 0; // bytes the copy occupies in the backup file
    uint64_t size = 0;         // the file's size when copied
};

// A line of the index, with or without its line end, read as FormatBackupIndexEntry writes it:
// four fields, an escaped absolute path, the letter N or P, the stored length with its two
// decimals and the size, both exactly as written, and a stored length that a copy of that size
// takes. Nothing for any other line: the index carries no check of its own, so a line that does
// not read so is damage, and a length taken from it would cut the Backup File wrongly.
std::optional<BackupIndexEntry> ParseBackupIndexEntry(std::string_view line);
// The line as appended: fields separated by 0x7F, none after the last, ending CR LF.
std::string FormatBackupIndexEntry(const BackupIndexEntry& entry);
// The same line, appended to out in place.
void AppendBackupIndexEntry(std::string& out, std::string_view path, char letter,
                            uint64_t storedLength, uint64_t size);
// The bytes the entries' copies occupy: the length of the Backup File they describe.
uint64_t StoredLengthOf(std::span<const BackupIndexEntry> entries);
// Every line of the text read so; nothing when any line does not read whole.
std::optional<std::vector<BackupIndexEntry>> ParseBackupIndex(std::string_view text);

struct BackupStore {
    std::string indexPath;
    std::string filePath;
    std::string sealPath;
    Iv iv;              // the vector of indexPath
    int64_t number = 0; // as its database's record names it
};
BackupStore BackupStoreOf(std::string_view backupFolder, int64_t number);

// How a store is reached: the store, the key and the prompter for its messages.
struct BackupStoreAccess {
    BackupStore store;
    const FileKey& key;
    ui::Prompter* prompter = nullptr;
};

// Creates an empty store, sealed under key, for the first number from firstNumber on whose two
// files do not exist yet (an existing store is never truncated) and returns that number. A seal
// left at that number by a store deleted before is replaced: it sealed nothing of the new store.
// databaseSeal is the seal the new database's record will hold (BackupStoreSeal).
int64_t CreateBackupStore(std::string_view backupFolder, int64_t firstNumber, const FileKey& key,
                          std::string_view databaseSeal);

// The index as text and entries; a missing index shows the "LVDN" message and reads as empty.
std::string ReadBackupIndexText(const BackupStoreAccess& access);
// The entries of the index text of store, read whole: every line as ParseBackupIndexEntry reads
// it and, given the Backup File's size, copies that all lie within it. Anything else throws
// ui::DamagedFile naming the index, and nothing may be written from it.
std::vector<BackupIndexEntry> WholeBackupIndex(const BackupStore& store, std::string_view text,
                                               std::optional<uint64_t> backupFileSize);
// Shows that the entries, read whole against the Backup File open at fd, place every copy where
// the file holds it, before anything keeps, moves or cuts copies on their word: the index carries
// no check of its own. The proof costs two blocks per copy: an "N" copy whose size is not a
// multiple of 16 must end, at the offset and stored length the index gives it, in the tail the
// format puts behind its last data byte (FinalBlockTailHolds). A line deleted, two lines merged
// into one, a pair swapped or bytes put in front of the Backup File move the ends of the copies
// behind them, and each such copy shows it but for a chance of one in 2^8 or less. Not seen: "P"
// copies and "N" copies of a multiple of 16 bytes, which carry no tail; a swap of two copies of
// the same stored length that end alike; lines lost from the end of the index, whose copies then
// read as an unfinished append behind it. Throws ui::DamagedFile naming the index when the entries
// do not fit, platform::FileError when the file can't be read.
void ProveBackupIndexFits(const BackupStore& store, const FileKey& key,
                          std::span<const BackupIndexEntry> entries, int fd);

// The seal file of a store whose index holds indexText and whose Backup File, open at fd, is
// length bytes long (the sum of the index's stored lengths), written in the commit after which its
// database's record holds databaseSeal, in the form this build writes: after kBackupSealFormLine,
// the keyed seal of the index's text on a line of its own, then that of the length and the file's
// last 32 bytes before it, then that of the database's seal, and the seal of those lines together.
// So a seal file spoilt, emptied or of another key names itself, an index changed, or an index and
// seal put back beside a database of another commit, names the index, and a Backup File shorter
// than the length or changed in its last bytes names the Backup File. Bytes
// appended behind the length leave the seal holding (ProveBackupEntries tells what they are); any
// line changed, moved, merged, cut or swapped, any length moved between lines, and bytes put in
// front of the copies or taken from them break it. With appendUnderWay the seal also says that an
// add is appending behind length (kAppendUnderWayLine), the only case in which bytes there are
// taken for copies that no commit took. Throws ui::DamagedFile naming the Backup File when it is
// shorter than length.
SealFile BackupStoreSeal(const BackupStore& store, const FileKey& key, std::string_view indexText,
                         uint64_t length, int fd, std::string_view databaseSeal,
                         bool appendUnderWay = false);
// The seal the record of the store's database holds in the Database Index beside the store: the
// seal of the commit that last wrote the store. Empty where no record names the store, or the
// index is missing: no store sealed with its database holds then.
std::string RecordedDatabaseSeal(const BackupStore& store, const FileKey& key);
// "The file PATH is missing: without it nothing shows that the backup store beside it is as
// Darirudizi wrote it."
std::string MissingBackupSealText(std::string_view sealPath);

// The first line of a store's seal file in the form this build writes (BackupStoreSeal); the seal
// file an earlier build wrote has no line before the seal, and the previous form, which did not
// tie the store to its database, has kPreviousBackupSealFormLine: both are read only by the
// bring-up. Only a build that brings an earlier build's files up (BroughtUp.h) writes either.
inline constexpr std::string_view kBackupSealFormLine = "index, end and database sealed apart\n";
inline constexpr std::string_view kPreviousBackupSealFormLine = "index and end sealed apart\n";
// The last line of a seal file in this build's form while an add appends behind the sealed end:
// written, synced, before its first byte goes there, and gone from the seal its commit writes.
inline constexpr std::string_view kAppendUnderWayLine = "add under way behind the end\n";
// Whether the seal file at sealPath is in either form with a form line: false when there is none,
// it can't be read or it is in the earliest form.
bool IsThisBuildsBackupSeal(const std::string& sealPath);

// Shows that the entries, read whole from the index text, place every copy where the Backup File
// open at fd holds it, before anything keeps, moves, cuts, re-keys or restores copies on their
// word: by the store's seal, reading nothing of the copies but their last bytes. Every store has
// one once an earlier build's files are brought up (BringUpBackupStore, the only place a store is
// proved by ProveBackupIndexFits): a missing seal is damage, named by MissingBackupSealText. The
// seal holds only beside the commit of the database that wrote it (RecordedDatabaseSeal), so that
// an index and seal put back from an earlier commit are named, never taken with the bytes of later
// copies behind them for an unfinished append. Bytes behind the sealed end are an add's that no
// commit took only where the seal says that an add was appending there (kAppendUnderWayLine); any
// others name the Backup File (BytesBehindCopiesText). Throws
// ui::DamagedFile naming the file at fault (BackupStoreSeal): the seal, the index or the Backup
// File; platform::FileError when the seal or the file can't be read. The entries are read whole
// without the Backup File's size (WholeBackupIndex), so that a short Backup File is named here.
// Returns whether there are such bytes of an unfinished add: a seal made anew over the file as it
// stands says so again.
bool ProveBackupEntries(const BackupStore& store, const FileKey& key, std::string_view indexText,
                        std::span<const BackupIndexEntry> entries, int fd);
// Writes the store's seal again (it must hold in this build's form) saying, or no longer saying,
// that an add is appending behind its end. Throws ui::DamagedFile naming the seal when it does not
// hold, platform::FileError when it can't be written.
void MarkAppendUnderWay(const BackupStore& store, const FileKey& key, bool underWay);
// Start-up's, once the password is in: each store of the backup folder whose seal says that an add
// was appending behind its end (a run cut short) is cut back to that end, and its seal no longer
// says so. A store that does not prove, or can't be read or cut, is left as it is, for the next
// operation that opens it to name; so is the folder when it can't be listed.
void CutUnfinishedAdds(const std::string& backupFolder, const FileKey& key);
// "The file FILE holds bytes behind the copies that its index INDEX lists, and no add was under
// way there: the index and its seal may have been put back from an earlier commit."
std::string BytesBehindCopiesText(const BackupStore& store);
// The one-time bring-up of a store that an earlier build wrote: one without a seal is proved as it
// can be (ProveBackupIndexFits, with no bytes behind the copies its index places, which an append
// cut short and an index cut at a line end leave alike), one with a seal of the earlier form by
// that seal, one of the previous form by that form's seal; each is sealed in this build's form in
// commit, tied to its database's commit as the record holds it. A store whose seal is of this
// build's form, or whose Backup File is gone (the repair that says so seals it), is left as it is.
// Throws ui::DamagedFile naming the index when it can't be proved, platform::FileError when a
// file can't be read: nothing is prepared then, and the store stays unsealed, so nothing is ever
// written from it.
void BringUpBackupStore(const BackupStore& store, const FileKey& key, PreparedCommit& commit);
// For a commit of the store's database that writes none of the store's files: the store's seal,
// made anew in commit (which plans it) for the database's seal once the commit is done, where the
// store proves now; a store that does not (or whose files are gone) keeps its seal as it is, still
// naming what fails, so that no commit of its database ever makes a damaged store hold.
void PrepareStoreSealFollowing(const BackupStore& store, const FileKey& key,
                               std::string_view databaseSeal, PreparedCommit& commit);
// The stored index read whole and proved against the Backup File as it stands, with nothing said:
// throws ui::DamagedFile as WholeBackupIndex and ProveBackupEntries do, and platform::FileError
// when either file is missing or can't be read.
void ProveBackupStore(const BackupStoreAccess& access);

// The stored index read whole, against the Backup File as it stands (a missing one has a message
// of its own), and held to the store's seal.
std::vector<BackupIndexEntry> ReadBackupIndex(const BackupStoreAccess& access);

struct BackupCopyLocation {
    BackupIndexEntry entry;
    uint64_t offset = 0; // the sum of the stored lengths of the lines before it
};
// The copy of the first line whose path is exactly `path`.
std::optional<BackupCopyLocation> FindBackupCopy(std::span<const BackupIndexEntry> entries,
                                                 std::string_view path);
std::optional<BackupCopyLocation> FindBackupCopy(const BackupStoreAccess& access,
                                                 std::string_view path);

// "The backup file associated with this database does not exist!\n\nDarirudizi will try to repair
// the problem."
extern const char* const kMissingBackupFileMessage;

// Makes a missing Backup File exist, empty, after saying kMissingBackupFileMessage through the
// access's prompter (a caller that reports the loss itself passes none); the copies its index
// listed went with it, and the index is written empty before the file is made, so that the store
// opens empty and a run cut short leaves the file still missing. With indexToo a missing Backup
// Index is made too, empty, and the message said once for both. The store's seal goes first: it
// sealed what is lost; the store made empty is sealed last (a Backup File still there beside a lost
// index keeps its bytes behind the empty store's end, which the next run cuts). Returns whether the
// Backup File was missing: the copies are then gone.
bool EnsureBackupStore(const BackupStoreAccess& access, bool indexToo = false);

// Told the bytes each block of a long copy moved, so that it can show its progress and let the
// window breathe.
using ByteProgress = std::function<void(uint64_t bytes)>;

// Writes the file held by the copy to destinationPath (a new private working copy). A copy that
// reaches beyond the end of the backup file is refused with a FileError.
void ExtractBackupCopy(const BackupStoreAccess& access, const BackupCopyLocation& location,
                       const std::string& destinationPath);
// The same into a file the caller has created (in a folder it has reached); destinationPath only
// names it in errors. The progress is told every block read.
void ExtractBackupCopyInto(const BackupStoreAccess& access, const BackupCopyLocation& location,
                           int destination, const std::string& destinationPath,
                           const ByteProgress& progress = {});

// What a store's copies are made with.
struct BackupCopyFormat {
    const FileKey* key = nullptr;
    Iv iv{};
    char letter = kCopyEncrypted;
};

// The bytes a copy occupies in the store, made from the file's bytes pushed in order: the one
// routine behind every copy, on whichever thread it is made. An "N" copy is encrypted under the
// store's vector, chained afresh for each copy, so it depends on nothing but the key, the vector
// and the file's bytes; a "P" copy is the bytes as they are. A copy may be begun by one thread
// and ended by another, the stored bytes going on to another sink where the first stopped.
class BackupCopyEncoder {
public:
    BackupCopyEncoder(const BackupCopyFormat& format, ByteSink sink);
    BackupCopyEncoder(const BackupCopyEncoder&) = delete;
    BackupCopyEncoder& operator=(const BackupCopyEncoder&) = delete;

    void push(const uint8_t* data, size_t size);
    // Writes the partly filled last block; call once, after the last push.
    void finish();
    // The same two with the stored bytes made straight in the room of a buffer, which must have
    // room for them, rather than handed to the sink: an encrypted copy is not copied once more.
    void pushInto(const uint8_t* data, size_t size, platform::PooledBuffer& room);
    void finishInto(platform::PooledBuffer& room);
    // Where the stored bytes go from now on.
    void redirect(ByteSink sink) { sink_ = std::move(sink); }
    // The file's bytes pushed so far.
    uint64_t bytesIn() const { return bytesIn_; }

    // The bytes a copy of a file of size bytes occupies.
    static uint64_t StoredLength(char letter, uint64_t size);
    // The most bytes of a file whose copy, stopped there, has given all it holds in at most
    // `stored` bytes: whole blocks, for an "N" copy.
    static uint64_t SizeThatFills(char letter, uint64_t stored);

private:
    ByteSink sink_;
    std::optional<CbcEncryptor> encryptor_;
    uint64_t bytesIn_ = 0;
};

// A copy made in memory ahead of its append, by a thread that does not write the store: the bytes
// the store keeps for the first `size` bytes of the file. A copy that stops short of the file's
// end (there was no more room) keeps its encoder as it stood, to go on from the file's next byte.
struct MadeCopy {
    platform::PooledBuffer stored;
    uint64_t size = 0;
    std::unique_ptr<BackupCopyEncoder> rest; // nothing once the copy is whole
    // A copy too large for memory, made whole into a file without a name instead of stored.
    platform::UniqueFd storedFile;
    uint64_t storedFileLength = 0;

    uint64_t storedLength() const { return storedFile ? storedFileLength : stored.size(); }
};

// New versions of a store's files that an operation writes beside them for the commit of its
// database, which puts them in place together with the database that names their copies.
class PreparedStoreFiles {
public:
    virtual ~PreparedStoreFiles() = default;
    // Writes the new versions into commit (planning them first), sealed with databaseSeal, the
    // seal the database's record holds once the commit is done, or throws platform::FileError.
    virtual void prepareInto(PreparedCommit& commit, std::string_view databaseSeal) = 0;
};

// Appends copies to the end of a backup store during one run. The seam through which an add
// writes its copies; tests may put plain files behind it.
class BackupAppender : public PreparedStoreFiles {
public:
    // Lengths of the Backup File and of the index text, to cut both back to.
    struct Mark {
        uint64_t storeLength = 0;
        uint64_t indexLength = 0;
    };

    // Appends the copy of size bytes read from the start of the open file fd (the descriptor the
    // caller digested, so the copy is of the same version) and its index line as one unit: when
    // it throws platform::FileError, neither is there. A source that ends early gives the cause
    // EndOfFile with the source path. Returns the new line's entry.
    virtual BackupIndexEntry append(int fd, const std::string& path, uint64_t size) = 0;

    // The format in which other threads may make copies ahead in memory for appendMade(); nothing
    // when every copy is to be made by append().
    virtual std::optional<BackupCopyFormat> madeAheadFormat() const { return std::nullopt; }
    // Where a copy too large for memory may be made ahead instead, into a file without a name in
    // the folder of this path (MadeCopy::storedFile); empty when nowhere.
    virtual std::string madeAheadBeside() const { return {}; }
    // Appends a copy made ahead in the format above, going on from the open file fd where it
    // stops short of size bytes, and its index line, as append() would have from the same bytes
    // of the file. A copy made whole may be held, its room with it, and written with the others
    // held at the next flush(): many small copies go into the Backup File in one write.
    virtual BackupIndexEntry appendMade(MadeCopy&& copy, int fd, const std::string& path,
                                        uint64_t size);
    // Hands the copies held since the last flush over to be written, on another thread when the
    // appender has one. When a copy handed over before could not be written, throws UnwrittenCopy:
    // the store is cut back to before it, and neither it nor the copies behind it are there.
    virtual void flush() {}
    // The same, waiting until every copy appended is written.
    virtual void waitWritten() {}
    // The mark before the first copy not yet written: the copies before it are in the Backup
    // File. Failures are told by flush().
    virtual Mark written() { return mark(); }

    virtual Mark mark() const = 0;
    // Cuts the store and the index back to a mark taken during this run; a cut that fails throws.
    virtual void rollbackTo(const Mark& mark) = 0;
    // Syncs the appended copies and prepares the index that names them into commit, the caller's,
    // which puts it in place with the database that lists their entries: the stored index never
    // names a copy of an entry the database did not take.
    void prepareInto(PreparedCommit& commit, std::string_view databaseSeal) override = 0;
    // Cuts the Backup File back to what it was when the run opened it, for a run whose commit did
    // not go ahead (the stored index never named the run's copies). A cut that fails throws.
    virtual void rollback() = 0;

    // Files the appender holds open or writes, which no walk may list.
    virtual std::vector<std::string> heldPaths() const = 0;
};

// A held copy that could not be written (BackupAppender::flush()): why, and the mark taken before
// its append, which the store is cut back to.
class UnwrittenCopy : public platform::FileError {
public:
    UnwrittenCopy(const platform::FileError& error, BackupAppender::Mark before)
        : platform::FileError(error), before(before) {}
    BackupAppender::Mark before;
};

// The one writer of a backup store's appends. The Backup File is appended in place and cut back
// to its mark when an append or the run fails. The index names the new copies only once the
// caller's commit has put it in place, so a run cut short before that (a crash included) leaves
// bytes behind the end the index gives: no line names them, nothing reads them, and the next
// opening cuts them off, where the seal says that an add was appending there (MarkAppendUnderWay,
// before the first byte). A commit still pending in the store's folder is finished before anything
// is read (CompletePendingCommit; its FileError stops the opening). A missing Backup File is made
// again empty (EnsureBackupStore) and its index emptied. An index that does not read whole
// (WholeBackupIndex) or is not proved (ProveBackupEntries) throws ui::DamagedFile:
// nothing is cut or appended. Copies made whole ahead are written by a thread of its own
// (platform::AppendBehind), many at once, while the caller lists the next files; every other
// change to the file waits for it first.
class BackupStoreWriter final : public BackupAppender {
public:
    BackupStoreWriter(BackupStoreAccess access, char letter);

    BackupIndexEntry append(int fd, const std::string& path, uint64_t size) override;
    // Only encrypted copies: a plain copy made ahead would cost a second pass over the bytes and
    // save nothing.
    std::optional<BackupCopyFormat> madeAheadFormat() const override;
    std::string madeAheadBeside() const override { return access_.store.filePath; }
    BackupIndexEntry appendMade(MadeCopy&& copy, int fd, const std::string& path,
                                uint64_t size) override;
    void flush() override;
    void waitWritten() override;
    Mark written() override;
    Mark mark() const override { return {storeLength_, indexText_.size()}; }
    void rollbackTo(const Mark& mark) override;
    void prepareInto(PreparedCommit& commit, std::string_view databaseSeal) override;
    void rollback() override;
    std::vector<std::string> heldPaths() const override {
        return {access_.store.filePath, access_.store.sealPath};
    }

private:
    BackupCopyFormat format() const { return {&access_.key, access_.store.iv, letter_}; }
    // Appends the copy that write puts into the Backup File, returning its length, with its index
    // line, or neither.
    BackupIndexEntry appendCopy(const std::string& path, uint64_t size,
                                const std::function<uint64_t(int file)>& write);
    // Pushes the file's bytes from the encoder's place to size through it into the Backup File
    // and ends the copy; returns the bytes written.
    uint64_t writeRest(BackupCopyEncoder& encoder, int fd, const std::string& path, uint64_t size,
                       int file);
    // Takes the writing thread's failure, when there is one: cuts the store back to before the
    // copy that failed, to be told by the next flush().
    void takeFailure();
    // Once the Backup File is back where it was opened, and synced: the seal no longer says that
    // an add appends behind its end, where it can be written.
    void forgetAppend() noexcept;

    BackupStoreAccess access_;
    char letter_;
    platform::UniqueFd file_;
    // Behind the appends; they go before the file does.
    std::optional<platform::WritebackBehind> writeback_;
    std::optional<platform::AppendBehind> appendBehind_;
    std::string indexText_;       // what the index will hold
    std::string openedIndexText_; // what the stored index holds
    Mark initial_;
    uint64_t storeLength_ = 0;
    bool atEnd_ = false; // the file's offset is storeLength_
    std::vector<uint8_t> buffer_;
    // Appended, not yet written: their bytes go behind what the file holds, in this order.
    struct HeldCopy {
        Mark before;
        platform::AppendBehind::Piece stored;
    };
    std::vector<HeldCopy> held_;
    // Handed over to appendBehind_ and not known to be written, in order.
    struct Behind {
        Mark before;
        uint64_t end = 0; // in the Backup File
    };
    std::deque<Behind> behind_;
    std::optional<UnwrittenCopy> unreported_; // cut back for, not yet told
};

// What the user is told when a store could not be cut back after an add whose entries the
// database did not take: the store may hold copies that no entry lists.
std::string BackupNotCutBackText(std::string_view databasePath, const platform::FileError& error);

// Writes the copy of the file at sourcePath to the sink as the store keeps it: encrypted under iv
// for an "N" copy, the bytes as they are otherwise. Returns the file's bytes read.
uint64_t WriteBackupCopyData(const FileKey& key, const Iv& iv, const std::string& sourcePath,
                             char letter, const ByteSink& sink);
// The same from a file already open, read from its start to its end whatever its offset; path
// names it in errors.
uint64_t WriteBackupCopyData(const FileKey& key, const Iv& iv, int sourceFd,
                             const std::string& path, char letter, const ByteSink& sink);

// What a rebuild does with one copy the index lists.
enum class CopyFate {
    Keep,    // the stored bytes and the line as they are
    Replace, // a fresh copy of the file at the entry's path, in the old one's place
    Drop,    // neither the copy nor its line
};

class RebuildAhead;

struct BackupRebuild {
    // Every copy dropped whatever the store's files hold (all files removed): the store is written
    // empty with no file read, so that a damaged store never keeps the user in it; decide, added
    // and ahead are not asked.
    bool emptiesStore = false;
    // Told, for a store emptied so, why what it held did not prove (the sentence naming the file):
    // that is given up with it.
    std::function<void(const std::string& damage)> gaveUp;
    // Asked once for each line of the index, in order.
    std::function<CopyFate(const BackupIndexEntry& entry)> decide;
    char letter = kCopyEncrypted; // of replaced and added copies
    // Asked once every line is decided: the files whose fresh copies go at the end.
    std::function<std::vector<std::string>()> added;
    // The file a fresh copy of path is made from, when the caller holds the version it means (the
    // one it digested); nothing, or no function, opens the file at path.
    std::function<const platform::OpenedFile*(const std::string& path)> source;
    // Told once, before any byte is written, how many bytes the rebuild will move; then told the
    // bytes of each block.
    std::function<void(uint64_t total)> started;
    ByteProgress progress;
    // The copies moved already, while the fates were still being decided; whatever it moved for
    // fates that turned out otherwise, or from a store that has changed since, is moved again.
    std::shared_ptr<RebuildAhead> ahead;
};

// The fate of the index's line `index` as far as it is known now, asked on the rebuild's own
// thread in the order of the lines and waiting until it is known; nothing once the one deciding
// has given up.
using ProvisionalFate =
    std::function<std::optional<CopyFate>(size_t index, const BackupIndexEntry& entry)>;

// A rebuild that starts moving the kept copies into a new Backup File, with no name yet, while
// the copies' fates are still being decided, so that the disk writes while they are. It neither
// asks nor tells the user anything: a store that is missing, does not read whole or can't be
// copied leaves it with nothing, and the rebuild that finishes it meets the same and says so. A
// Keep or Drop only: a fate that turns out to be Replace is moved again.
class RebuildAhead {
public:
    RebuildAhead(const BackupStoreAccess& access, ProvisionalFate fate);
    // Stops and joins the thread; the new file, unnamed, goes with it.
    ~RebuildAhead();
    RebuildAhead(const RebuildAhead&) = delete;
    RebuildAhead& operator=(const RebuildAhead&) = delete;

private:
    friend void RebuildBackupStore(const BackupStoreAccess& access, const BackupRebuild& rebuild,
                                   PreparedCommit& commit, std::string_view databaseSeal);
    struct State;
    void run();

    BackupStore store_;
    const FileKey& key_;
    ProvisionalFate fate_;
    std::unique_ptr<State> state_;
    std::thread thread_;
};

// Writes the store's Backup File and Backup Index whole, as new versions prepared in commit (the
// caller has planned both; planning finished any commit still pending, so the store read is the
// one it left), which puts them in place: nothing stored changes before the commit,
// and a failure part-way leaves the old store with the prepared files removed by the commit's
// roll-back. A missing Backup File or index is made first (EnsureBackupStore); with the Backup
// File gone, so are the copies its index listed, and the rebuild starts from none. A rebuild that
// would write the store as it stands (every copy kept, none added, no bytes behind the last copy)
// prepares nothing. Kept copies are moved without being decrypted, by the kernel where the file
// systems allow it. Throws platform::FileError when a copied file could not be read, and
// ui::DamagedFile, with nothing prepared, when the index does not read whole (WholeBackupIndex)
// or, where a copy is kept, is not proved (ProveBackupEntries). The new index is sealed with the
// new Backup File in the same commit, tied to databaseSeal, the database's seal once it is done.
void RebuildBackupStore(const BackupStoreAccess& access, const BackupRebuild& rebuild,
                        PreparedCommit& commit, std::string_view databaseSeal);

// The rebuild of a store as the new versions of its two files in a database's commit.
class PreparedRebuild final : public PreparedStoreFiles {
public:
    PreparedRebuild(BackupStoreAccess access, BackupRebuild rebuild)
        : access_(std::move(access)), rebuild_(std::move(rebuild)) {}

    void prepareInto(PreparedCommit& commit, std::string_view databaseSeal) override;

private:
    BackupStoreAccess access_;
    BackupRebuild rebuild_;
};

// True when at least one entry is an "N" copy.
bool HasEncryptedCopies(std::span<const BackupIndexEntry> entries);

// Writes to outputPath (new, synced, with the backup file's mode) the backup file with every "N"
// copy re-encrypted from oldKey to newKey and every other copy as it is; stored lengths do not
// change, so the index stays valid; the caller seals it. Throws FileError when the backup file is
// shorter than its index says. The caller has proved the entries (ProveBackupEntries under oldKey).
void RekeyBackupFile(const BackupStore& store, std::span<const BackupIndexEntry> entries,
                     const FileKey& oldKey, const FileKey& newKey, const std::string& outputPath);

} // namespace crypto
