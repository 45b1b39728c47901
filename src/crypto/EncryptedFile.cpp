#include "crypto/EncryptedFile.h"

#include "crypto/FileDigest.h"
#include "crypto/PlainCopy.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/HugePageRoom.h"
#include "platform/OrderedPipeline.h"
#include "platform/SafeFile.h"
#include "platform/SpreadJobs.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace crypto {

namespace {

constexpr size_t kChunk = platform::kIoBlockSize;
constexpr size_t kChunkBlocks = kChunk / 16;

// Empty room may have no storage at all, and explicit_bzero takes no null pointer even for nothing.
void Scrub(void* data, size_t size) {
    if (size > 0)
        ::explicit_bzero(data, size);
}

// A buffer that clears its plaintext or key material when it goes.
struct ScrubbedBuffer {
    explicit ScrubbedBuffer(size_t size) : bytes(size) {}
    ~ScrubbedBuffer() { Scrub(bytes.data(), bytes.size()); }
    uint8_t* data() { return bytes.data(); }
    std::vector<uint8_t> bytes;
};

ByteSource ReaderOf(int fd, const std::string& path) {
    return [fd, &path](uint8_t* data, size_t size) {
        if (platform::ReadFull(fd, data, size, path) != size)
            platform::ThrowFileCause(platform::kCauseEndOfFile, path); // shrank while read
    };
}

// Opens an input read-only. Empty when it is missing and the call handles that without throwing;
// any other failure (and a missing input under Throw) is an error.
std::optional<platform::OpenedFile> OpenInput(const std::string& path, const StoreCall& call) {
    try {
        return platform::OpenRegularForRead(path);
    } catch (const platform::FileError& error) {
        const bool missing = error.cause() == platform::kCauseFileNotFound;
        if (!missing || call.missing == MissingInput::Throw ||
            call.missing == MissingInput::WipeFlagThrow)
            throw;
        if (call.missing == MissingInput::Message && call.prompter)
            call.prompter->error(MissingFileMessage(call.referenceCode));
        return std::nullopt;
    }
}

void RequireWholeBlocks(uint64_t size, const std::string& path) {
    if (size % 16 != 0)
        platform::ThrowFileCause(platform::kCauseEndOfFile, path);
}

} // namespace

void WriteWorkingCopy(const std::string& plainPath,
                      const std::function<void(const ByteSink&)>& produce) {
    platform::UniqueFd out = CreatePlainCopyFile(plainPath);
    try {
        platform::BlockWriter writer(out.get(), plainPath);
        produce([&](const uint8_t* data, size_t size) { writer.write(data, size); });
        writer.flush();
    } catch (...) {
        out.reset();
        try {
            platform::WipeFile(plainPath);
        } catch (...) {
            platform::RemoveIfExists(plainPath);
        }
        throw;
    }
}

namespace {

void CreateEmptyPlainOutput(const std::string& plainPath) {
    CreatePlainCopyFile(plainPath);
}

// The plain output of a decryption whose input was missing, as the call prescribes.
void HandleMissingDecryptInput(const std::string& plainPath, const StoreCall& call) {
    if (call.missing == MissingInput::Message || call.missing == MissingInput::Silent)
        CreateEmptyPlainOutput(plainPath);
}

// Opens the input of a decryption whose plain output is plainPath. Empty when the input is
// missing and the call allows that; an unreadable input of the list view's database wipes a stale
// plain copy of ours at plainPath and sets the call's flag before the error goes on.
std::optional<platform::OpenedFile> OpenDecryptInput(const std::string& encryptedPath,
                                                     const std::string& plainPath,
                                                     const StoreCall& call) {
    try {
        std::optional<platform::OpenedFile> input = OpenInput(encryptedPath, call);
        if (input)
            RequireWholeBlocks(input->facts.size, encryptedPath);
        return input;
    } catch (...) {
        if (call.missing == MissingInput::WipeFlagThrow) {
            if (call.unreadableFlag)
                *call.unreadableFlag = 1;
            platform::WipeIfPresent(plainPath);
        }
        throw;
    }
}

bool DecryptFileCore(const std::string& encryptedPath, const std::string& plainPath,
                     const FileKey& key, const Iv& iv, const StoreCall& call, EndRule rule,
                     uint64_t byteCount) {
    std::optional<platform::OpenedFile> input = OpenDecryptInput(encryptedPath, plainPath, call);
    if (!input) {
        HandleMissingDecryptInput(plainPath, call);
        return false;
    }
    const uint64_t blocks = input->facts.size / 16;
    WriteWorkingCopy(plainPath, [&](const ByteSink& sink) {
        DecryptBlocks(key, iv, blocks, rule, byteCount, ReaderOf(input->fd.get(), encryptedPath),
                      sink);
    });
    return true;
}

// Each block written is handed to alsoWritten too, so what was written can be digested without
// reading it back.
void EncryptStream(int inFd, const std::string& inPath, int outFd, const std::string& outPath,
                   const FileKey& key, const Iv& iv, const ByteSink& alsoWritten = {}) {
    platform::BlockWriter writer(outFd, outPath);
    CbcEncryptor encryptor(key, iv, [&](const uint8_t* data, size_t size) {
        writer.write(data, size);
        if (alsoWritten)
            alsoWritten(data, size);
    });
    ScrubbedBuffer buffer(kChunk);
    for (;;) {
        const size_t got = platform::ReadFull(inFd, buffer.data(), kChunk, inPath);
        encryptor.push(buffer.data(), got);
        if (got < kChunk)
            break;
    }
    encryptor.finish();
    writer.flush();
}

} // namespace

// ---- Block chaining
// ---------------------------------------------------------------------------------

CbcEncryptor::CbcEncryptor(const FileKey& key, const Iv& iv, ByteSink sink)
    : sink_(std::move(sink)) {
    aes_.Init(CAescipher::kModeEcb, CAescipher::kEncrypt, key.data(), CAescipher::kKey256);
    std::memcpy(chain_, iv.data(), 16);
}

CbcEncryptor::~CbcEncryptor() {
    Scrub(chain_, sizeof chain_);
    Scrub(previousInput_, sizeof previousInput_);
    Scrub(carry_, sizeof carry_);
}

void CbcEncryptor::encryptWhole(const uint8_t* data, size_t blocks, uint8_t* out) {
    uint8_t chainBefore[16];
    std::memcpy(chainBefore, chain_, 16);
    aes_.EncryptCbc(data, out, blocks, chain_);
    // The cipher input of the last block, which a partly filled final block repeats.
    const uint8_t* cipherBeforeLast = blocks >= 2 ? out + (blocks - 2) * 16 : chainBefore;
    const uint8_t* lastPlain = data + (blocks - 1) * 16;
    for (int j = 0; j < 16; ++j)
        previousInput_[j] = lastPlain[j] ^ cipherBeforeLast[j];
    bytesOut_ += blocks * 16;
}

void CbcEncryptor::push(const uint8_t* data, size_t size) {
    while (size > 0) {
        // A chunk at a time, into room grown to what the stream needs, so the many small files
        // of a backup run cost no megabyte each.
        const size_t now = std::min(size, kChunk);
        if (out_.size() < now + 16)
            out_.resize(now + 16);
        const size_t written = pushTo(data, now, out_.data());
        if (written > 0)
            sink_(out_.data(), written);
        data += now;
        size -= now;
    }
}

size_t CbcEncryptor::pushTo(const uint8_t* data, size_t size, uint8_t* out) {
    bytesIn_ += size;
    size_t written = 0;
    if (carrySize_ > 0) {
        const size_t take = std::min(16 - carrySize_, size);
        std::memcpy(carry_ + carrySize_, data, take);
        carrySize_ += take;
        data += take;
        size -= take;
        if (carrySize_ < 16)
            return 0;
        encryptWhole(carry_, 1, out);
        written = 16;
        carrySize_ = 0;
    }
    const size_t blocks = size / 16;
    if (blocks > 0) {
        encryptWhole(data, blocks, out + written);
        written += blocks * 16;
    }
    carrySize_ = size % 16;
    std::memcpy(carry_, data + blocks * 16, carrySize_);
    return written;
}

void CbcEncryptor::finish() {
    uint8_t output[16];
    if (finishTo(output) > 0)
        sink_(output, 16);
}

size_t CbcEncryptor::finishTo(uint8_t* out) {
    if (carrySize_ == 0)
        return 0;
    uint8_t input[16];
    std::memcpy(input, previousInput_, 16);
    for (size_t j = 0; j < carrySize_; ++j)
        input[j] = carry_[j] ^ chain_[j];
    aes_.EncryptBlock(input, out);
    Scrub(input, sizeof input);
    carrySize_ = 0;
    bytesOut_ += 16;
    return 16;
}

size_t FinalBlockDataLength(const uint8_t raw[16], const uint8_t previousRaw[16],
                            const uint8_t plain[16], bool textRules) {
    size_t length = 16;
    while (length > 1 && raw[length - 1] == previousRaw[length - 1])
        --length;
    // The last data bytes may repeat the tail by chance (one time in 256 for each), which cuts the
    // data short: the LF of a line, or its separator and LF (one write in 65536). Stored texts end
    // with a line end, so the first LF behind the cut ends the data. A cut right behind an LF
    // stands: a text whose last line is empty, its last LF repeating the tail, is byte for byte
    // the file of the text without that LF whose tail holds an LF there, so no writer writes one.
    if (textRules && plain[length - 1] != '\n')
        for (size_t end = length; end < 16; ++end)
            if (plain[end] == '\n')
                return end + 1;
    return length;
}

bool FinalBlockTailHolds(const CAescipher& decryptor, const uint8_t* beforeLast,
                         const uint8_t last[16], size_t dataBytes) {
    uint8_t raw[16], previousRaw[16] = {};
    decryptor.DecryptBlock(last, raw);
    if (beforeLast)
        decryptor.DecryptBlock(beforeLast, previousRaw);
    const bool holds = std::memcmp(raw + dataBytes, previousRaw + dataBytes, 16 - dataBytes) == 0;
    Scrub(raw, sizeof raw);
    Scrub(previousRaw, sizeof previousRaw);
    return holds;
}

namespace {

// Decrypts the final block in place behind chain (the cipher block before it, or the vector) and
// returns how many of its bytes the rule keeps: previousRaw is the cipher input of the block
// before it (zeros for a one-block stream). ByteCount keeps the block whole for the caller to cut.
size_t DecryptFinalBlock(const CAescipher& aes, uint8_t block[16], const uint8_t chain[16],
                         const uint8_t previousRaw[16], EndRule rule) {
    uint8_t raw[16];
    aes.DecryptBlock(block, raw);
    for (int j = 0; j < 16; ++j)
        block[j] = raw[j] ^ chain[j];
    size_t length = 16;
    switch (rule) {
    case EndRule::ByteCount:
    case EndRule::WholeBlocks:
        break;
    case EndRule::LineEnd:
        length = FinalBlockDataLength(raw, previousRaw, block, true);
        break;
    case EndRule::Trimmed:
        length = FinalBlockDataLength(raw, previousRaw, block, true);
        if (block[length - 1] == '\n')
            --length;
        break;
    }
    Scrub(raw, sizeof raw);
    return length;
}

} // namespace

uint64_t DecryptBlocks(const FileKey& key, const Iv& iv, uint64_t blocks, EndRule rule,
                       uint64_t byteCount, const ByteSource& source, const ByteSink& sink) {
    if (blocks == 0)
        return 0;
    CAescipher aes;
    aes.Init(CAescipher::kModeEcb, CAescipher::kDecrypt, key.data(), CAescipher::kKey256);
    uint8_t chain[16];
    std::memcpy(chain, iv.data(), 16);
    uint8_t previousRaw[16] = {};
    uint64_t written = 0;
    const auto emit = [&](const uint8_t* data, size_t size) {
        if (rule == EndRule::ByteCount) {
            if (written >= byteCount)
                return;
            size = static_cast<size_t>(std::min<uint64_t>(size, byteCount - written));
        }
        if (size > 0)
            sink(data, size);
        written += size;
    };

    {
        ScrubbedBuffer in(std::min<uint64_t>(blocks - 1, kChunkBlocks) * 16);
        ScrubbedBuffer out(in.bytes.size());
        for (uint64_t body = blocks - 1; body > 0;) {
            const size_t now = static_cast<size_t>(std::min<uint64_t>(body, kChunkBlocks));
            source(in.data(), now * 16);
            uint8_t chainBefore[16];
            std::memcpy(chainBefore, chain, 16);
            aes.DecryptCbc(in.data(), out.data(), now, chain);
            const uint8_t* cipherBeforeLast = now >= 2 ? in.data() + (now - 2) * 16 : chainBefore;
            const uint8_t* lastPlain = out.data() + (now - 1) * 16;
            for (int j = 0; j < 16; ++j)
                previousRaw[j] = lastPlain[j] ^ cipherBeforeLast[j];
            emit(out.data(), now * 16);
            body -= now;
        }
    }

    uint8_t last[16];
    source(last, 16);
    emit(last, DecryptFinalBlock(aes, last, chain, previousRaw, rule));
    Scrub(last, sizeof last);
    Scrub(previousRaw, sizeof previousRaw);
    return written;
}

uint64_t DecryptInPlace(uint8_t* data, uint64_t blocks, const FileKey& key, const Iv& iv,
                        EndRule rule, uint64_t byteCount) {
    return DecryptInPieces(data, blocks, key, iv, rule, {}, {}, byteCount);
}

uint64_t DecryptInPieces(uint8_t* data, uint64_t blocks, const FileKey& key, const Iv& iv,
                         EndRule rule, const CipherReader& read, const DecryptSpread& spread,
                         uint64_t byteCount) {
    if (blocks == 0)
        return 0;
    const uint64_t body = blocks - 1;
    const uint64_t pieceBlocks =
        spread.workers == 1 ? std::max<uint64_t>(body, 1)
                            : std::max<uint64_t>(1, spread.pieceBytes / 16);
    const size_t pieces = static_cast<size_t>((body + pieceBlocks - 1) / pieceBlocks);
    const auto cipherBlock = [&](uint64_t block, uint8_t out[16]) {
        if (read)
            read(block * 16, out, 16);
        else
            std::memcpy(out, data + block * 16, 16);
    };
    // What chains each piece and the final block, taken before any block is decrypted over it.
    std::vector<std::array<uint8_t, 16>> chains(pieces);
    for (size_t piece = 0; piece < pieces; ++piece) {
        if (piece == 0)
            std::memcpy(chains[piece].data(), iv.data(), 16);
        else
            cipherBlock(piece * pieceBlocks - 1, chains[piece].data());
    }
    uint8_t* const last = data + body * 16;
    uint8_t lastChain[16];
    std::memcpy(lastChain, iv.data(), 16);
    if (blocks >= 2)
        cipherBlock(body - 1, lastChain);
    if (read)
        read(body * 16, last, 16);

    platform::SpreadJobs(pieces, spread.workers, [&](size_t piece) {
        const uint64_t first = piece * pieceBlocks;
        const size_t count = static_cast<size_t>(std::min(pieceBlocks, body - first));
        uint8_t* const at = data + first * 16;
        if (read)
            read(first * 16, at, count * 16);
        CAescipher aes;
        aes.Init(CAescipher::kModeEcb, CAescipher::kDecrypt, key.data(), CAescipher::kKey256);
        aes.DecryptCbc(at, at, count, chains[piece].data());
    });

    CAescipher aes;
    aes.Init(CAescipher::kModeEcb, CAescipher::kDecrypt, key.data(), CAescipher::kKey256);
    // The cipher input of the block before the last (zeros for a one-block stream).
    uint8_t previousRaw[16] = {};
    if (blocks >= 2)
        aes.DecryptBlock(lastChain, previousRaw);
    const uint64_t length = body * 16 + DecryptFinalBlock(aes, last, lastChain, previousRaw, rule);
    Scrub(previousRaw, sizeof previousRaw);
    return rule == EndRule::ByteCount ? std::min(length, byteCount) : length;
}

// ---- Files
// --------------------------------------------------------------------------------------------

std::string MissingFileMessage(std::string_view referenceCode) {
    return "A required file does not exist!\n\nDarirudizi support reference code: " +
           std::string(referenceCode);
}

std::string MissingFileMessage(std::string_view referenceCode, std::string_view path) {
    return "A required file does not exist!\n" + std::string(path) +
           "\n\nDarirudizi support reference code: " + std::string(referenceCode);
}

bool EncryptFile(const std::string& encryptedPath, const std::string& plainPath, const FileKey& key,
                 const Iv& iv, const StoreCall& call) {
    std::optional<platform::OpenedFile> input = OpenInput(plainPath, call);
    if (!input)
        return false;
    platform::AtomicReplace(encryptedPath, [&](int fd) {
        EncryptStream(input->fd.get(), plainPath, fd, encryptedPath, key, iv);
    });
    return true;
}

bool DecryptFile(const std::string& encryptedPath, const std::string& plainPath, const FileKey& key,
                 const Iv& iv, const StoreCall& call, EndRule rule) {
    return DecryptFileCore(encryptedPath, plainPath, key, iv, call, rule, 0);
}

bool DecryptFileTrimmed(const std::string& encryptedPath, const std::string& plainPath,
                        const FileKey& key, const Iv& iv, const StoreCall& call) {
    return DecryptFileCore(encryptedPath, plainPath, key, iv, call, EndRule::Trimmed, 0);
}

bool DecryptBackupSegment(const std::string& encryptedPath, const std::string& plainPath,
                          const FileKey& key, const Iv& iv, uint64_t byteCount,
                          const StoreCall& call) {
    return DecryptFileCore(encryptedPath, plainPath, key, iv, call, EndRule::ByteCount, byteCount);
}

PlainCopy DecryptDatabaseCopy(const std::string& storedPath, const Iv& iv, const FileKey& key,
                              const StoreCall& call) {
    const std::string name = DatabaseWorkingCopyName(storedPath);
    // A copy a run left on disk under this name goes now, whatever form the new one takes.
    platform::WipeIfPresent(name);
    std::optional<platform::OpenedFile> input = OpenDecryptInput(storedPath, name, call);
    const uint64_t size = input ? input->facts.size : 0;
    PlainCopy copy = PlainCopy::Create(name, size);
    if (input)
        DecryptBlocks(key, iv, size / 16, EndRule::LineEnd, 0,
                      ReaderOf(input->fd.get(), storedPath), copy.appender());
    return copy;
}

PlainCopy DecryptDatabaseCopy(const std::string& databasePath, const FileKey& key,
                              const StoreCall& call, const std::string& storedPath) {
    return DecryptDatabaseCopy(storedPath.empty() ? databasePath : storedPath,
                               DatabaseIv(databasePath), key, call);
}

std::string EncryptDatabaseCopy(const std::string& storedPath, const Iv& iv, const PlainCopy& copy,
                                const FileKey& key) {
    Digester seal(kSealAlgorithm);
    platform::AtomicReplace(storedPath, [&](int fd) {
        EncryptStream(copy.rewound(), copy.name(), fd, storedPath, key, iv,
                      [&](const uint8_t* data, size_t size) { seal.update(data, size); });
    });
    return seal.finishHex();
}

std::string EncryptDatabaseCopy(const std::string& databasePath, const PlainCopy& copy,
                                const FileKey& key, const std::string& storedPath) {
    return EncryptDatabaseCopy(storedPath.empty() ? databasePath : storedPath,
                               DatabaseIv(databasePath), copy, key);
}

std::unique_ptr<EncryptedAsAppended> EncryptedAsAppended::Begin(const std::string& databasePath,
                                                                const PlainCopy& copy,
                                                                const FileKey& key,
                                                                const std::string& target) {
    return Begin(DatabaseIv(databasePath), copy, key, target);
}

namespace {

// The cipher pieces' rooms alive in the process, and the most since the count was last started.
std::mutex g_cipherRoomsMutex;
AppendedRooms g_cipherRooms;

void CountCipherRoom(bool made) {
    const std::lock_guard lock(g_cipherRoomsMutex);
    if (!made) {
        --g_cipherRooms.alive;
        return;
    }
    g_cipherRooms.most = std::max(g_cipherRooms.most, ++g_cipherRooms.alive);
}

// Cipher bytes on their way to the writing. The room goes round between the stages, filled again
// once written, and is whole huge pages, so that a fresh piece's first filling costs little.
class CipherPiece {
public:
    CipherPiece() = default;
    // The room moves whole: the one moved from has none.
    CipherPiece(CipherPiece&& other) noexcept
        : room_(std::exchange(other.room_, {})), size_(std::exchange(other.size_, 0)) {}
    CipherPiece& operator=(CipherPiece&& other) noexcept {
        if (this != &other) {
            release();
            room_ = std::exchange(other.room_, {});
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    ~CipherPiece() { release(); }

    // Room for at least bytes, the room held kept when it is enough; empties the piece.
    void makeRoom(size_t bytes) {
        if (room_.capacity() < bytes) {
            release();
            room_ = platform::HugePageRoom(bytes);
            CountCipherRoom(true);
        }
        size_ = 0;
    }
    uint8_t* data() const { return room_.data(); }
    size_t size() const { return size_; }
    void setSize(size_t size) { size_ = size; }

private:
    void release() {
        if (room_.data()) {
            room_ = {};
            CountCipherRoom(false);
        }
    }

    platform::HugePageRoom room_;
    size_t size_ = 0;
};

// The encryption's result: the cipher, and the plain piece's room, cleared, to be filled again.
struct EncryptedPiece {
    CipherPiece cipher;
    std::string plainRoom;
};

// Room for the bytes gathered: a piece goes once it holds kChunk bytes, and an append of the
// usual size that finds less than that still fits.
constexpr size_t kPieceRoom = 2 * kChunk;

// Pieces handed to a stage and not yet taken back. Each stage keeps up with the appends, so a few
// suffice.
constexpr size_t kPiecesAhead = 4;

// The pieces on their way through the stages of every EncryptedAsAppended in the process, and the
// room they go round in, shared. The components of a complete system write their files side by
// side; when each had as many pieces on their way as its stages hold (a dozen rooms of 2 MiB) and
// kept every room it made to its end, together they held tens of megabytes more than the same
// writers one after another. Now each may always have one piece on its way; every piece more takes
// one of kSharedPieces, and a writer that finds none left waits for its own to come back, which
// they do without any other's. The rooms pieces come back in are kept for the next piece of any
// writer, so the rooms alive are at most the pieces on their way at once (kSharedPieces and one
// for each writer), and they are freed once no writer is left.
class SharedPieces {
public:
    static SharedPieces& Process() {
        static SharedPieces shared;
        return shared;
    }

    void join() {
        const std::lock_guard lock(mutex_);
        ++writers_;
    }
    // A writer ends, giving back the pieces it had taken.
    void leave(size_t taken) {
        std::vector<CipherPiece> cipher;
        std::vector<std::string> plain;
        {
            const std::lock_guard lock(mutex_);
            taken_ -= taken;
            if (--writers_ == 0) {
                cipher.swap(cipher_);
                plain.swap(plain_);
            }
        }
    }
    // One piece more on its way; false when every one is.
    bool tryTake() {
        const std::lock_guard lock(mutex_);
        if (taken_ >= kSharedPieces)
            return false;
        ++taken_;
        return true;
    }
    void giveBack(size_t pieces) {
        const std::lock_guard lock(mutex_);
        taken_ -= pieces;
    }

    // Room kept for a cipher piece, or none.
    CipherPiece cipherRoom() {
        const std::lock_guard lock(mutex_);
        return TakeLast(cipher_);
    }
    // Room kept for plain bytes, cleared, or none.
    std::string plainRoom() {
        const std::lock_guard lock(mutex_);
        return TakeLast(plain_);
    }
    void keep(CipherPiece room) {
        const std::lock_guard lock(mutex_);
        if (cipher_.size() < kSharedPieces)
            cipher_.push_back(std::move(room));
    }
    // Plain room is cleared by the encryption; room grown far past a piece's is not kept.
    void keep(std::string room) {
        const std::lock_guard lock(mutex_);
        if (plain_.size() < kSharedPieces && room.capacity() <= 2 * kPieceRoom)
            plain_.push_back(std::move(room));
    }

private:
    template <class Room> static Room TakeLast(std::vector<Room>& rooms) {
        if (rooms.empty())
            return {};
        Room room = std::move(rooms.back());
        rooms.pop_back();
        return room;
    }

    std::mutex mutex_;
    size_t writers_ = 0;
    size_t taken_ = 0;
    std::vector<CipherPiece> cipher_;
    std::vector<std::string> plain_;
};

// A writer's part of the shared pieces: its pieces on their way, of which all but the first took
// one of the shared. First in the stages, so that it is given back once their threads stopped.
struct PiecesOnTheirWay {
    PiecesOnTheirWay() { SharedPieces::Process().join(); }
    ~PiecesOnTheirWay() { SharedPieces::Process().leave(shared); }
    PiecesOnTheirWay(const PiecesOnTheirWay&) = delete;
    PiecesOnTheirWay& operator=(const PiecesOnTheirWay&) = delete;

    // Pieces came back: the shared ones beyond the first on its way go back.
    void cameBack(size_t pieces) {
        count -= pieces;
        const size_t allowed = count > 0 ? count - 1 : 0;
        if (shared > allowed) {
            SharedPieces::Process().giveBack(shared - allowed);
            shared = allowed;
        }
    }

    size_t count = 0;  // handed on, their room not back yet
    size_t shared = 0; // taken from the shared
};

// How long the appending thread waits at a time for a stage to finish a piece.
constexpr std::chrono::milliseconds kStageWait{100};

} // namespace

// Plain bytes on their way to the encryption, cleared when they go, with room for their cipher.
struct EncryptedAsAppended::PlainPiece {
    std::string bytes;
    bool last = false; // the encryption ends with it
    CipherPiece room;

    PlainPiece() = default;
    PlainPiece(PlainPiece&& other) noexcept
        : bytes(std::move(other.bytes)), last(other.last), room(std::move(other.room)) {}
    PlainPiece& operator=(PlainPiece&&) = delete;
    ~PlainPiece() { Scrub(bytes.data(), bytes.size()); }
};

using CipherStage = platform::OrderedPipeline<CipherPiece, CipherPiece>;

// The threads behind an EncryptedAsAppended, each running its pieces one at a time in the order
// they were handed over: the encryption, the writing, the seal's digest, and the byte copy's
// writing when there is one. The appending thread moves pieces from one to the next whenever it
// hands on more.
struct EncryptedAsAppended::Stages {
    Stages(int fd, std::string path, const Iv& iv, const FileKey& key)
        : fd(fd), path(std::move(path)), writeback(fd), encryptor(key, iv, {}),
          // The digest on a thread of its own: it and the encryption are the slowest stages, and
          // each can only go through the bytes in order.
          sealing(
              [this](CipherPiece& piece, const platform::StopFlag&) {
                  seal.update(piece.data(), piece.size());
                  return std::move(piece);
              },
              {.workers = 1, .maxInFlight = kPiecesAhead}),
          writing(
              [this](CipherPiece& piece, const platform::StopFlag&) {
                  platform::WriteAll(this->fd, piece.data(), piece.size(), this->path);
                  writeback.wrote(piece.size());
                  return std::move(piece);
              },
              {.workers = 1, .maxInFlight = kPiecesAhead}),
          encrypting(
              [this](PlainPiece& piece, const platform::StopFlag&) {
                  EncryptedPiece done{std::move(piece.room), {}};
                  // Room of one size, so that it is kept and its pages stay in use.
                  done.cipher.makeRoom(std::max(piece.bytes.size() + 16, kPieceRoom));
                  uint8_t* const out = done.cipher.data();
                  size_t written =
                      encryptor.pushTo(reinterpret_cast<const uint8_t*>(piece.bytes.data()),
                                       piece.bytes.size(), out);
                  if (piece.last)
                      written += encryptor.finishTo(out + written);
                  done.cipher.setSize(written);
                  Scrub(piece.bytes.data(), piece.bytes.size());
                  piece.bytes.clear();
                  done.plainRoom = std::move(piece.bytes);
                  return done;
              },
              {.workers = 1, .maxInFlight = kPiecesAhead}) {}

    // With a copyTarget, every block also goes into a second file without a name beside it.
    void writeCopyBeside(const std::string& copyTarget) {
        copyFile = platform::UnnamedFile::CreateBeside(copyTarget);
        if (!copyFile)
            return;
        copying.emplace(
            [this](CipherPiece& piece, const platform::StopFlag&) {
                if (!copyFailed) {
                    try {
                        platform::WriteAll(copyFile->fd(), piece.data(), piece.size(),
                                           copyFile->path());
                    } catch (const platform::FileError&) {
                        copyFailed = true; // the commit copies the file instead
                    }
                }
                return std::move(piece);
            },
            platform::PipelineLimits{.workers = 1, .maxInFlight = kPiecesAhead});
    }

    // The pieces `last` (the last stage) has finished, waiting at most `wait` for the oldest: their
    // room goes back to the shared.
    void takeBack(CipherStage& last, std::chrono::milliseconds wait) {
        std::vector<CipherPiece> back;
        last.takeBatch(wait, last.maxInFlight(), back);
        for (CipherPiece& room : back)
            SharedPieces::Process().keep(std::move(room));
        onTheirWay.cameBack(back.size());
    }
    // Takes what the copy's writing has finished, waiting at most `wait` for the oldest piece.
    void takeCopied(std::chrono::milliseconds wait) {
        if (copying)
            takeBack(*copying, wait);
    }
    // Takes what `from` has finished, waiting at most `wait` for its oldest piece, and feeds it to
    // the stage after it, making room there with takeNext; with none after it, the room goes back.
    template <class TakeNext>
    void handOn(CipherStage& from, CipherStage* next, std::chrono::milliseconds wait,
                const TakeNext& takeNext) {
        if (!next) {
            takeBack(from, wait);
            return;
        }
        std::vector<CipherPiece> done;
        from.takeBatch(wait, from.maxInFlight(), done);
        for (CipherPiece& piece : done) {
            while (next->full())
                takeNext(kStageWait);
            next->feed(std::move(piece));
        }
        takeNext(std::chrono::milliseconds(0));
    }
    // Takes what the digest has finished and hands it on to the copy's writing.
    void takeSealed(std::chrono::milliseconds wait) {
        handOn(sealing, copying ? &*copying : nullptr, wait,
               [this](std::chrono::milliseconds w) { takeCopied(w); });
    }
    // Takes what the writing has finished and hands it on to the digest; throws the failure of a
    // write.
    void takeWritten(std::chrono::milliseconds wait) {
        handOn(writing, &sealing, wait, [this](std::chrono::milliseconds w) { takeSealed(w); });
    }
    // Moves the pieces the encryption has finished on to the writing, waiting at most `wait` for
    // the oldest one.
    void pass(std::chrono::milliseconds wait) {
        std::vector<EncryptedPiece> ready;
        encrypting.takeBatch(wait, encrypting.maxInFlight(), ready);
        for (EncryptedPiece& piece : ready) {
            SharedPieces::Process().keep(std::move(piece.plainRoom));
            while (writing.full())
                takeWritten(kStageWait);
            writing.feed(std::move(piece.cipher));
        }
        takeWritten(std::chrono::milliseconds(0));
    }
    // Waits at most kStageWait for the oldest piece of the first stage that has any; false when
    // none has.
    bool awaitOne() {
        if (encrypting.inFlight() > 0)
            pass(kStageWait);
        else if (writing.inFlight() > 0)
            takeWritten(kStageWait);
        else if (sealing.inFlight() > 0)
            takeSealed(kStageWait);
        else if (copying && copying->inFlight() > 0)
            takeCopied(kStageWait);
        else
            return false;
        return true;
    }
    // Counts one piece more on its way: the first needs nothing shared, every other one waits
    // until one of the shared is free or its own have come back.
    void makeWay() {
        while (onTheirWay.count > 0) {
            if (SharedPieces::Process().tryTake()) {
                ++onTheirWay.shared;
                break;
            }
            if (!awaitOne())
                break;
        }
        ++onTheirWay.count;
    }

    PiecesOnTheirWay onTheirWay;
    const int fd;
    const std::string path;
    Digester seal{kSealAlgorithm};
    platform::WritebackBehind writeback;
    // The byte copy, written on a thread of its own so that neither the encryption nor the
    // digest waits for it.
    std::optional<platform::UnnamedFile> copyFile;
    bool copyFailed = false;
    CbcEncryptor encryptor;
    // Last, so that their threads stop before anything they use goes.
    CipherStage sealing;
    CipherStage writing;
    platform::OrderedPipeline<PlainPiece, EncryptedPiece> encrypting;
    std::optional<CipherStage> copying;
};

AppendedRooms AppendedRoomsNow() {
    const std::lock_guard lock(g_cipherRoomsMutex);
    return g_cipherRooms;
}

void AppendedRoomsFromNow() {
    const std::lock_guard lock(g_cipherRoomsMutex);
    g_cipherRooms.most = g_cipherRooms.alive;
}

std::unique_ptr<EncryptedAsAppended> EncryptedAsAppended::Begin(const Iv& iv, const PlainCopy& copy,
                                                                const FileKey& key,
                                                                const std::string& target,
                                                                const std::string& copyTarget) {
    std::optional<platform::UnnamedFile> file = platform::UnnamedFile::CreateBeside(target);
    if (!file)
        return nullptr;
    std::unique_ptr<EncryptedAsAppended> ahead(new EncryptedAsAppended(std::move(*file), iv, key));
    if (!copyTarget.empty()) {
        try {
            ahead->stages_->writeCopyBeside(copyTarget);
        } catch (const platform::FileError&) {
            // no copy written ahead; the commit copies the file
        }
    }
    const int in = copy.rewound();
    const size_t room = platform::BlockToReadThrough(copy.size());
    ScrubbedBuffer buffer(room);
    for (;;) {
        const size_t got = platform::ReadFull(in, buffer.data(), room, copy.name());
        ahead->append({reinterpret_cast<const char*>(buffer.data()), got});
        if (got < room)
            break;
    }
    return ahead;
}

EncryptedAsAppended::EncryptedAsAppended(platform::UnnamedFile file, const Iv& iv,
                                         const FileKey& key)
    : file_(std::move(file)), stages_(std::make_unique<Stages>(file_.fd(), file_.path(), iv, key)) {
    pending_.reserve(kPieceRoom);
    platform::PrepareRoom(pending_);
}

EncryptedAsAppended::~EncryptedAsAppended() {
    stages_.reset();
    Scrub(pending_.data(), pending_.size());
}

std::string EncryptedAsAppended::freeRoom() {
    // Room the stages are done with, for the next pieces: memory in use already costs no faults.
    std::string room = SharedPieces::Process().plainRoom();
    if (room.capacity() < kPieceRoom) {
        room.reserve(kPieceRoom);
        platform::PrepareRoom(room); // filled at once by the appends
    }
    return room;
}

void EncryptedAsAppended::handOn(bool last) {
    PlainPiece piece;
    piece.bytes = std::exchange(pending_, freeRoom());
    piece.last = last;
    feed(std::move(piece));
}

void EncryptedAsAppended::feed(PlainPiece&& piece) {
    Stages& stages = *stages_;
    stages.pass(std::chrono::milliseconds(0));
    stages.makeWay();
    piece.room = SharedPieces::Process().cipherRoom();
    while (stages.encrypting.full())
        stages.pass(kStageWait);
    stages.encrypting.feed(std::move(piece));
}

void EncryptedAsAppended::append(std::string_view bytes) {
    // The bytes gathered never move to larger room, which would leave a plain copy behind, and
    // megabytes appended at once go on in pieces of the room kept, whose pages are in use.
    while (!bytes.empty()) {
        const size_t piece = std::min(bytes.size(), kChunk - pending_.size());
        pending_.append(bytes.substr(0, piece));
        bytes.remove_prefix(piece);
        if (pending_.size() >= kChunk)
            handOn(false);
    }
}

std::string EncryptedAsAppended::appendTaking(std::string bytes) {
    if (!pending_.empty() || bytes.size() < kChunk) {
        append(bytes);
        bytes.clear();
        return bytes;
    }
    PlainPiece piece;
    piece.bytes = std::move(bytes);
    feed(std::move(piece));
    return freeRoom();
}

void EncryptedAsAppended::wait() {
    Stages& stages = *stages_;
    while (stages.encrypting.inFlight() > 0)
        stages.pass(kStageWait);
    while (stages.writing.inFlight() > 0)
        stages.takeWritten(kStageWait);
    while (stages.sealing.inFlight() > 0)
        stages.takeSealed(kStageWait);
}

std::string EncryptedAsAppended::finish() {
    Stages& stages = *stages_;
    handOn(true);
    stages.encrypting.close();
    while (!stages.encrypting.done())
        stages.pass(kStageWait);
    stages.writing.close();
    while (!stages.writing.done())
        stages.takeWritten(kStageWait);
    stages.sealing.close();
    while (!stages.sealing.done())
        stages.takeSealed(kStageWait);
    if (stages.copying) {
        stages.copying->close();
        while (!stages.copying->done())
            stages.takeCopied(kStageWait);
    }
    file_.replace();
    finished_ = true;
    return stages.seal.finishHex();
}

bool EncryptedAsAppended::placeCopy(const std::string& copyTarget) {
    Stages& stages = *stages_;
    if (!finished_ || !stages.copyFile || stages.copyFailed ||
        stages.copyFile->path() != copyTarget)
        return false;
    stages.copyFile->replace();
    stages.copyFile.reset();
    return true;
}

void WipeFile(const std::string& path) {
    platform::WipeFile(path);
}

DecryptedText DecryptToMemory(const std::string& encryptedPath, const FileKey& key, const Iv& iv,
                              const StoreCall& call, EndRule rule) {
    DecryptedText result;
    result.missing = !DecryptToSink(
        encryptedPath, key, iv, call, rule,
        [&](const uint8_t* data, size_t size) {
            result.text.append(reinterpret_cast<const char*>(data), size);
        },
        [&](uint64_t size) {
            // A sparse file claims terabytes for nothing: with no room to hold it, it cannot be
            // read.
            try {
                result.text.reserve(static_cast<size_t>(size));
            } catch (const std::bad_alloc&) {
                throw platform::FileError::FromErrno(ENOMEM, encryptedPath);
            }
        });
    return result;
}

bool DecryptToSink(const std::string& encryptedPath, const FileKey& key, const Iv& iv,
                   const StoreCall& call, EndRule rule, const ByteSink& sink,
                   const std::function<void(uint64_t size)>& sized) {
    std::optional<platform::OpenedFile> input = OpenInput(encryptedPath, call);
    if (!input)
        return false;
    RequireWholeBlocks(input->facts.size, encryptedPath);
    if (sized)
        sized(input->facts.size);
    DecryptBlocks(key, iv, input->facts.size / 16, rule, 0,
                  ReaderOf(input->fd.get(), encryptedPath), sink);
    return true;
}

std::string DecryptBytes(std::string_view cipher, const FileKey& key, const Iv& iv, EndRule rule,
                         uint64_t byteCount) {
    if (cipher.size() % 16 != 0)
        throw std::invalid_argument("cipher text is not whole blocks");
    std::string plain(cipher);
    const auto kept = static_cast<size_t>(DecryptInPlace(
        reinterpret_cast<uint8_t*>(plain.data()), plain.size() / 16, key, iv, rule, byteCount));
    // What the rule leaves out is no part of the result.
    Scrub(plain.data() + kept, plain.size() - kept);
    plain.resize(kept);
    return plain;
}

std::string EncryptBytes(std::string_view plain, const FileKey& key, const Iv& iv) {
    std::string cipher;
    cipher.reserve(plain.size() + 16);
    CbcEncryptor encryptor(key, iv, [&](const uint8_t* data, size_t size) {
        cipher.append(reinterpret_cast<const char*>(data), size);
    });
    encryptor.push(plain);
    encryptor.finish();
    return cipher;
}

void EncryptFromMemory(const std::string& encryptedPath, std::string_view plain, const FileKey& key,
                       const Iv& iv) {
    platform::AtomicReplace(encryptedPath, [&](int fd) {
        platform::BlockWriter writer(fd, encryptedPath);
        CbcEncryptor encryptor(key, iv,
                               [&](const uint8_t* data, size_t size) { writer.write(data, size); });
        encryptor.push(plain);
        encryptor.finish();
        writer.flush();
    });
}

bool RekeyFileTo(const std::string& path, const std::string& newPath, const FileKey& oldKey,
                 const FileKey& newKey, const Iv& iv) {
    std::optional<platform::OpenedFile> input =
        OpenInput(path, StoreCall{MissingInput::Silent, {}, nullptr, nullptr});
    if (!input)
        return false;
    RequireWholeBlocks(input->facts.size, path);
    platform::UniqueFd out = platform::CreateExclusive(newPath, true);
    try {
        if (::fchmod(out.get(), input->facts.mode & 07777) != 0)
            platform::ThrowFileError(errno, newPath);
        platform::BlockWriter writer(out.get(), newPath);
        CbcEncryptor encryptor(newKey, iv,
                               [&](const uint8_t* data, size_t size) { writer.write(data, size); });
        DecryptBlocks(oldKey, iv, input->facts.size / 16, EndRule::LineEnd, 0,
                      ReaderOf(input->fd.get(), path),
                      [&](const uint8_t* data, size_t size) { encryptor.push(data, size); });
        encryptor.finish();
        writer.flush();
        platform::SyncFile(out.get(), newPath);
    } catch (...) {
        out.reset();
        platform::RemoveIfExists(newPath);
        throw;
    }
    return true;
}

// ---- Entry points
// ---------------------------------------------------------------------------------

StoreCall CallFor(const StoreEntryPoint& entry, ui::Prompter* prompter, int* unreadableFlag) {
    return StoreCall{entry.inputMissing, entry.referenceCode, prompter, unreadableFlag};
}

} // namespace crypto
