#pragma once

#include "crypto/CAescipher.h"
#include "crypto/FileKey.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Prompter;
}

// The encrypted form of every stored file: AES-256 blocks chained in CBC order, no header and no
// length. A plaintext of n bytes gives 16 * ceil(n / 16) bytes; a partly filled final block carries
// its r data bytes in positions 0..r-1 of its cipher input, and positions r..15 repeat the previous
// block's cipher input (zeros when there is none). Readers find the data's end from that tail.
namespace crypto {

class PlainCopy;

// Receives plaintext or ciphertext in pieces.
using ByteSink = std::function<void(const uint8_t* data, size_t size)>;
// Fills exactly `size` bytes or throws.
using ByteSource = std::function<void(uint8_t* data, size_t size)>;

// How a decryption decides where the plaintext ends.
enum class EndRule {
    LineEnd,    // the data, whole: the final block is cut where its tail begins
    Trimmed,    // the data without its last LF (a CR in front of it stays)
    ByteCount,  // the first byteCount bytes of the plaintext, tail or not
    WholeBlocks // every block whole; only for re-keying copies block by block
};

// Encrypts a stream by the store's block rules; the output goes to the sink 16 bytes per block.
class CbcEncryptor {
public:
    CbcEncryptor(const FileKey& key, const Iv& iv, ByteSink sink);
    CbcEncryptor(const CbcEncryptor&) = delete;
    CbcEncryptor& operator=(const CbcEncryptor&) = delete;
    ~CbcEncryptor();

    void push(const uint8_t* data, size_t size);
    void push(std::string_view data) {
        push(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
    // Encrypts a partly filled final block; call once, after the last push.
    void finish();
    // The same two with the blocks written to out rather than handed to the sink, for a caller
    // with room of its own: out holds size + 16 bytes (16 for finishTo). Return the bytes written.
    size_t pushTo(const uint8_t* data, size_t size, uint8_t* out);
    size_t finishTo(uint8_t* out);
    uint64_t bytesIn() const { return bytesIn_; }
    uint64_t bytesOut() const { return bytesOut_; }

private:
    void encryptWhole(const uint8_t* data, size_t blocks, uint8_t* out);

    CAescipher aes_;
    ByteSink sink_;
    uint8_t chain_[16];
    uint8_t previousInput_[16] = {};
    uint8_t carry_[16] = {};
    size_t carrySize_ = 0;
    std::vector<uint8_t> out_;
    uint64_t bytesIn_ = 0;
    uint64_t bytesOut_ = 0;
};

// Decrypts `blocks` cipher blocks pulled from the source and hands the plaintext to the sink under
// the end rule. Returns the plaintext bytes written.
uint64_t DecryptBlocks(const FileKey& key, const Iv& iv, uint64_t blocks, EndRule rule,
                       uint64_t byteCount, const ByteSource& source, const ByteSink& sink);

// Decrypts `blocks` cipher blocks at data in place under the end rule, for a caller that holds
// the whole cipher text and keeps the plaintext where it was. Returns the plaintext bytes, which
// begin at data; the bytes behind them are left as they were decrypted.
uint64_t DecryptInPlace(uint8_t* data, uint64_t blocks, const FileKey& key, const Iv& iv,
                        EndRule rule, uint64_t byteCount = 0);

// Fills `size` bytes at out with the cipher text from byte offset on, or throws.
using CipherReader = std::function<void(uint64_t offset, uint8_t* out, size_t size)>;
// How a decryption in place is shared out: pieces of at least pieceBytes on up to `workers`
// threads (0: one per online CPU). CBC decryption needs only the cipher block before a piece, so
// pieces decrypt at once.
struct DecryptSpread {
    size_t workers = 1;
    size_t pieceBytes = size_t{1} << 20;
};
// The same decryption with the cipher text read piece by piece by `read` (when given) into data
// at its offset, each piece on whichever thread decrypts it: a large file is read and decrypted
// by several threads at once, each while the piece is in its cache. Without `read`, data holds
// the cipher text already.
uint64_t DecryptInPieces(uint8_t* data, uint64_t blocks, const FileKey& key, const Iv& iv,
                         EndRule rule, const CipherReader& read, const DecryptSpread& spread,
                         uint64_t byteCount = 0);

// How many of the final block's 16 plaintext bytes are data. `raw` is the final block's cipher
// input (its block decryption before chaining), `previousRaw` that of the block before it (zeros
// for a one-block file) and `plain` its plaintext. The tail decides it; where a data byte happens
// to repeat the tail, textRules lets a line end right behind the cut count as data.
size_t FinalBlockDataLength(const uint8_t raw[16], const uint8_t previousRaw[16],
                            const uint8_t plain[16], bool textRules);

// Whether a stream whose final block holds dataBytes (1..15) data bytes ends in that tail: `last`
// is its final cipher block and `beforeLast` the one before it (null for a one-block stream);
// decryptor is set up to decrypt under the stream's key. A stream read from other bytes fails
// this but for a chance of one in 2^(8 * (16 - dataBytes)).
bool FinalBlockTailHolds(const CAescipher& decryptor, const uint8_t* beforeLast,
                         const uint8_t last[16], size_t dataBytes);

// ---- What a stored-file operation does when its input is missing --------------------------------

enum class MissingInput {
    Throw,         // a FileError for the input
    ReturnAtOnce,  // return false; nothing written
    Message,       // "A required file does not exist!" + reference code; empty plain output
    Silent,        // empty plain output, no message
    WipeFlagThrow, // the open database: wipe the working copy, set the flag, throw
};

// The fixed parameters of one call, as an entry point's row of the table gives them.
struct StoreCall {
    MissingInput missing = MissingInput::Throw;
    std::string_view referenceCode;
    ui::Prompter* prompter = nullptr; // needed for MissingInput::Message
    int* unreadableFlag = nullptr;    // set to 1 by MissingInput::WipeFlagThrow
};

// "A required file does not exist!\n\nDarirudizi support reference code: " + code
std::string MissingFileMessage(std::string_view referenceCode);
// The same naming the file, for a message that may be one of several about different files:
// "A required file does not exist!\n" + path + "\n\nDarirudizi support reference code: " + code
std::string MissingFileMessage(std::string_view referenceCode, std::string_view path);

// ---- The core operations
// --------------------------------------------------------------------------- Only a missing input
// counts as missing: an input that exists but cannot be read, or whose size is not a multiple of
// 16, throws platform::FileError and writes nothing. Inputs are opened read-only. Encrypted outputs
// are replaced atomically; plain outputs are new files (O_EXCL|O_NOFOLLOW, 0600, a stale regular
// file of ours removed first), wiped again if the operation fails half-way. Each returns true when
// its input was there, false when it was missing.

bool EncryptFile(const std::string& encryptedPath, const std::string& plainPath, const FileKey& key,
                 const Iv& iv, const StoreCall& call);
bool DecryptFile(const std::string& encryptedPath, const std::string& plainPath, const FileKey& key,
                 const Iv& iv, const StoreCall& call, EndRule rule = EndRule::LineEnd);
bool DecryptFileTrimmed(const std::string& encryptedPath, const std::string& plainPath,
                        const FileKey& key, const Iv& iv, const StoreCall& call);
// The byte-count rule: the first byteCount bytes of the plaintext.
bool DecryptBackupSegment(const std::string& encryptedPath, const std::string& plainPath,
                          const FileKey& key, const Iv& iv, uint64_t byteCount,
                          const StoreCall& call);

// A database decrypts into a plain copy held by the caller (in memory unless its size forbids),
// named, where it reaches the disk, databasePath + ".094313510m", under the database vector of the
// database's own path. storedPath is the file actually read or written: the database itself, or its
// backup copy under whatever name it has; the vector always comes from databasePath. A missing
// input that the call allows gives an empty copy.
PlainCopy DecryptDatabaseCopy(const std::string& databasePath, const FileKey& key,
                              const StoreCall& call, const std::string& storedPath = {});
// Encrypts a plain copy over the stored database (or over its copy at storedPath) as one step.
// Returns the seal of the file it wrote (as SealOfFile gives it), digested as the bytes were
// written, so a commit need not read its new version back.
std::string EncryptDatabaseCopy(const std::string& databasePath, const PlainCopy& copy,
                                const FileKey& key, const std::string& storedPath = {});
// The same two for a stored file under the vector given rather than its database's: a list kept
// beside a database under the index vector. The stored file names its plain copy too.
PlainCopy DecryptDatabaseCopy(const std::string& storedPath, const Iv& iv, const FileKey& key,
                              const StoreCall& call);
std::string EncryptDatabaseCopy(const std::string& storedPath, const Iv& iv, const PlainCopy& copy,
                                const FileKey& key);

// Writes a plain working copy as a new private file (O_EXCL|O_NOFOLLOW, 0600, a stale regular file
// of ours removed first) from what `produce` hands its sink; a failure part-way wipes it again.
void WriteWorkingCopy(const std::string& plainPath,
                      const std::function<void(const ByteSink&)>& produce);

// Overwrites a file four times with 0x00 and 0xFF, each pass synced, and deletes it.
void WipeFile(const std::string& path);

// In-memory forms for files read or rewritten whole (the Database Index, backup indexes). A file
// too large to hold in memory cannot be read: a platform::FileError, as any other read failure.
struct DecryptedText {
    std::string text;
    bool missing = false;
};
DecryptedText DecryptToMemory(const std::string& encryptedPath, const FileKey& key, const Iv& iv,
                              const StoreCall& call, EndRule rule = EndRule::LineEnd);
// The same read handed to the sink a piece at a time, for a reader that keeps only what it needs
// of a file of any size; sized, when given, learns the stored file's size first. False when the
// input is missing (and the call allows that).
bool DecryptToSink(const std::string& encryptedPath, const FileKey& key, const Iv& iv,
                   const StoreCall& call, EndRule rule, const ByteSink& sink,
                   const std::function<void(uint64_t size)>& sized = {});
std::string DecryptBytes(std::string_view cipher, const FileKey& key, const Iv& iv,
                         EndRule rule = EndRule::LineEnd, uint64_t byteCount = 0);
std::string EncryptBytes(std::string_view plain, const FileKey& key, const Iv& iv);
// Replaces the encrypted file atomically with the encryption of `plain`.
void EncryptFromMemory(const std::string& encryptedPath, std::string_view plain, const FileKey& key,
                       const Iv& iv);

// Writes to newPath the file at path re-encrypted from oldKey to newKey (same vector), synced, and
// with the mode of the original. The data's end is found by the text rules, so the copy decrypts
// to the same data. False when path does not exist (nothing is written).
bool RekeyFileTo(const std::string& path, const std::string& newPath, const FileKey& oldKey,
                 const FileKey& newKey, const Iv& iv);

// ---- The stored-file calls, one row for each kind of caller

enum class StoreOperation {
    EncryptFile,
    DecryptFile,
    DecryptFileTrimmed,
    DecryptBackupSegment,
    EncryptDatabase,
    DecryptDatabase,
    WipeFile,
};
enum class KeySource { FileKey, Given, Application, NoKey };
// Sharing is kept as the designed data; on Linux inputs are opened read-only without locks (one
// instance of the program runs, guarded by its own lock).
enum class InputSharing { Exclusive, Shared };

// The fixed data of one kind of stored-file call: which core operation, whose key, how the input
// is shared, and what a missing input does. Each caller names its row below, so a call that does
// not exist does not compile.
struct StoreEntryPoint {
    StoreOperation core;
    KeySource key;
    InputSharing sharing;
    MissingInput inputMissing;
    std::string_view referenceCode;
};

// Work on the open database and the files beside it: adding, checking, listing, restoring.
inline constexpr StoreEntryPoint kDatabaseWorkEncryptFile{StoreOperation::EncryptFile,
                                                          KeySource::FileKey, InputSharing::Shared,
                                                          MissingInput::ReturnAtOnce, ""};
inline constexpr StoreEntryPoint kDatabaseWorkEncryptFileWithKey{
    StoreOperation::EncryptFile, KeySource::Given, InputSharing::Exclusive, MissingInput::Throw,
    ""};
inline constexpr StoreEntryPoint kDatabaseWorkDecryptFile{StoreOperation::DecryptFile,
                                                          KeySource::FileKey, InputSharing::Shared,
                                                          MissingInput::Message, "LVDN"};
inline constexpr StoreEntryPoint kDatabaseWorkDecryptFileWithKey{
    StoreOperation::DecryptFile, KeySource::Given, InputSharing::Shared, MissingInput::Silent, ""};
inline constexpr StoreEntryPoint kOpenDatabaseEncrypt{StoreOperation::EncryptDatabase,
                                                      KeySource::FileKey, InputSharing::Exclusive,
                                                      MissingInput::Throw, ""};
// A missing open database wipes its working copy and marks the database unreadable.
inline constexpr StoreEntryPoint kOpenDatabaseDecrypt{StoreOperation::DecryptDatabase,
                                                      KeySource::FileKey, InputSharing::Shared,
                                                      MissingInput::WipeFlagThrow, ""};
inline constexpr StoreEntryPoint kDatabaseWorkWipeFile{
    StoreOperation::WipeFile, KeySource::NoKey, InputSharing::Exclusive, MissingInput::Throw, ""};

// The component checks of the other kinds and the scheduled passes.
inline constexpr StoreEntryPoint kComponentEncryptFile{StoreOperation::EncryptFile,
                                                       KeySource::FileKey, InputSharing::Exclusive,
                                                       MissingInput::Throw, ""};
inline constexpr StoreEntryPoint kComponentEncryptDatabase{
    StoreOperation::EncryptDatabase, KeySource::FileKey, InputSharing::Exclusive,
    MissingInput::Throw, ""};
inline constexpr StoreEntryPoint kComponentDecryptFile{StoreOperation::DecryptFile,
                                                       KeySource::FileKey, InputSharing::Shared,
                                                       MissingInput::Message, "CCDN"};
inline constexpr StoreEntryPoint kComponentDecryptFileWithKey{
    StoreOperation::DecryptFile, KeySource::Given, InputSharing::Shared, MissingInput::Message,
    "CCDNK"};
inline constexpr StoreEntryPoint kComponentDecryptDatabase{
    StoreOperation::DecryptDatabase, KeySource::FileKey, InputSharing::Exclusive,
    MissingInput::Message, "CCD"};
inline constexpr StoreEntryPoint kComponentWipeFile{
    StoreOperation::WipeFile, KeySource::NoKey, InputSharing::Exclusive, MissingInput::Throw, ""};

// The session's own files: reports, the checking schedule, deleting a database, restoring.
inline constexpr StoreEntryPoint kSessionEncryptFile{StoreOperation::EncryptFile,
                                                     KeySource::FileKey, InputSharing::Exclusive,
                                                     MissingInput::Throw, ""};
inline constexpr StoreEntryPoint kDeleteDecryptFile{StoreOperation::DecryptFile, KeySource::FileKey,
                                                    InputSharing::Exclusive, MissingInput::Message,
                                                    "MFRDN"};
inline constexpr StoreEntryPoint kScheduleDecryptFile{StoreOperation::DecryptFile,
                                                      KeySource::FileKey, InputSharing::Shared,
                                                      MissingInput::Message, "MFRDNSC"};
inline constexpr StoreEntryPoint kTrimmedTextDecrypt{StoreOperation::DecryptFileTrimmed,
                                                     KeySource::FileKey, InputSharing::Exclusive,
                                                     MissingInput::Message, "MFRDN"};
inline constexpr StoreEntryPoint kTrimmedTextDecryptWithKey{
    StoreOperation::DecryptFileTrimmed, KeySource::Given, InputSharing::Exclusive,
    MissingInput::Message, "MFRDN"};
inline constexpr StoreEntryPoint kRestoreSegmentDecrypt{StoreOperation::DecryptBackupSegment,
                                                        KeySource::FileKey, InputSharing::Exclusive,
                                                        MissingInput::Message, "MFRDNRST"};
inline constexpr StoreEntryPoint kSessionWipeFile{StoreOperation::WipeFile, KeySource::NoKey,
                                                  InputSharing::Exclusive, MissingInput::Throw, ""};

// Start-up, before the user's key is known: the application's own key.
inline constexpr StoreEntryPoint kStartupDecryptFile{StoreOperation::DecryptFile,
                                                     KeySource::Application, InputSharing::Shared,
                                                     MissingInput::Throw, ""};
inline constexpr StoreEntryPoint kStartupWipeFile{StoreOperation::WipeFile, KeySource::NoKey,
                                                  InputSharing::Exclusive, MissingInput::Throw, ""};

// The call parameters of an entry point, with the prompter (and, for the open database, its
// unreadable-database flag).
StoreCall CallFor(const StoreEntryPoint& entry, ui::Prompter* prompter,
                  int* unreadableFlag = nullptr);

} // namespace crypto
