#pragma once

#include "crypto/DigestAlgorithm.h"
#include "crypto/EncryptedFile.h"
#include "crypto/LibraryDigest.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace crypto {

// Feeds MD5 or one of the SHA digests, by the system's crypto library, so files, buffers and bytes
// as they are written go through the same code.
class Digester {
public:
    explicit Digester(DigestAlgorithm algorithm);
    void update(const void* data, size_t length);
    // Call once, after the last update.
    void finish(std::array<uint8_t, 64>& raw, std::string& hex);
    std::string finishHex();

private:
    DigestAlgorithm algorithm_;
    LibraryDigest digest_;
};

// A stored database file is sealed with the digest of all its bytes by this algorithm.
constexpr DigestAlgorithm kSealAlgorithm = DigestAlgorithm::Md5;

// Called after every block read, with the bytes digested so far; returning false stops the digest
// there (the result is then marked cancelled and its digest is meaningless).
using DigestProgress = std::function<bool(uint64_t bytesDigested)>;

// The digest of one file, with the facts of the descriptor that was read, so size and times belong
// to the same file as the digest. A file whose bytesDigested differs from facts.size changed while
// it was read.
struct FileDigest {
    std::string hex;               // lower-case, DigestHexLength(algorithm) characters
    std::array<uint8_t, 64> raw{}; // the first DigestByteLength(algorithm) bytes are the digest
    uint64_t bytesDigested = 0;
    platform::FileFacts facts;
    bool cancelled = false;
};

// Whether the digest is of the file as its descriptor's facts give it now: read to its end, and
// neither its size nor its last write time changed since.
bool IsDigestedVersion(const FileDigest& digest, const platform::FileFacts& now);

// Opens a regular file (never through a symlink), reads it in large blocks and digests it with the
// chosen algorithm. Throws platform::FileError when it cannot be opened or read.
FileDigest DigestFile(const std::string& path, DigestAlgorithm algorithm,
                      const DigestProgress& progress = {});
// A file of this size or more that is also handed on (alsoRead below) is handed on by a thread of
// its own, beside the digest: for a file of megabytes, both chains of work at once take little
// more than the longer of them, while starting the thread costs a small part of either.
inline constexpr uint64_t kHandedOnBesideFrom = uint64_t(4) << 20;

// The same for a file already opened (in a folder the caller has reached), from its start. Each
// block read is handed to alsoRead too, so that one read of the file can serve more than the
// digest.
FileDigest DigestOpenedFile(const platform::OpenedFile& file, const std::string& path,
                            DigestAlgorithm algorithm, const DigestProgress& progress = {},
                            const ByteSink& alsoRead = {});

// The lower-case hexadecimal digest of bytes in memory.
std::string DigestBuffer(DigestAlgorithm algorithm, const void* data, size_t length);

} // namespace crypto
