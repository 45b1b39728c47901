#include "crypto/FileDigest.h"

#include "crypto/HexText.h"
#include "platform/SafeFile.h"
#include "platform/SinkBeside.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

namespace crypto {

namespace {

LibraryMd LibraryMdOf(DigestAlgorithm algorithm) {
    switch (algorithm) {
    case DigestAlgorithm::Md5:
        return LibraryMd::Md5;
    case DigestAlgorithm::Sha1:
        return LibraryMd::Sha1;
    case DigestAlgorithm::Sha256:
        return LibraryMd::Sha256;
    default:
        return LibraryMd::Sha512;
    }
}

constexpr uint64_t kMinimumBlock = 64 * 1024;
// The largest block read at once: as fast to digest as larger ones, and small enough that a
// buffer for each of many workers costs little.
constexpr uint64_t kLargestBlock = 256 * 1024;
// The blocks read ahead of the thread that hands them on: enough that neither waits on the other
// at every block while they run at about the same speed.
constexpr size_t kBlocksHandedOn = 3;

} // namespace

Digester::Digester(DigestAlgorithm algorithm) : algorithm_(algorithm) {
    digest_.begin(LibraryMdOf(algorithm_));
}

void Digester::update(const void* data, size_t length) {
    digest_.update(data, length);
}

void Digester::finish(std::array<uint8_t, 64>& raw, std::string& hex) {
    digest_.finish(raw.data());
    hex = LowerHex(raw.data(), DigestByteLength(algorithm_));
}

std::string Digester::finishHex() {
    std::array<uint8_t, 64> raw{};
    std::string hex;
    finish(raw, hex);
    return hex;
}

bool IsDigestedVersion(const FileDigest& digest, const platform::FileFacts& now) {
    return digest.bytesDigested == digest.facts.size && now.size == digest.facts.size &&
           now.lastWrite == digest.facts.lastWrite;
}

FileDigest DigestFile(const std::string& path, DigestAlgorithm algorithm,
                      const DigestProgress& progress) {
    return DigestOpenedFile(platform::OpenRegularForRead(path), path, algorithm, progress);
}

FileDigest DigestOpenedFile(const platform::OpenedFile& file, const std::string& path,
                            DigestAlgorithm algorithm, const DigestProgress& progress,
                            const ByteSink& alsoRead) {
    FileDigest result;
    result.facts = file.facts;

    // Large files are read kLargestBlock at a time; a small file is read in one block just past
    // its size. A file that has grown by its read is still read to its end; one that grows
    // after is caught by the caller's check of its version.
    const size_t blockSize =
        size_t(std::clamp<uint64_t>(file.facts.size + 1, kMinimumBlock, kLargestBlock));
    Digester digester(algorithm);
    // A large file's blocks are handed on by a thread beside, each read into the next slot of a
    // ring as soon as it has handed on what the slot held.
    std::optional<platform::SinkBeside> beside;
    if (alsoRead && file.facts.size >= kHandedOnBesideFrom) {
        try {
            beside.emplace(alsoRead, platform::ThreadReadBuffer(kBlocksHandedOn * blockSize),
                           blockSize, kBlocksHandedOn);
        } catch (const std::system_error&) {
            // No thread to be had: the blocks are handed on here, after the digest of each.
        }
    }
    uint8_t* const buffer = beside ? nullptr : platform::ThreadReadBuffer(blockSize);
    for (;;) {
        uint8_t* const block = beside ? beside->next() : buffer;
        // Where the file ended when it was opened: read to there, it is not asked once more.
        const uint64_t left = file.facts.size - std::min(file.facts.size, result.bytesDigested);
        const size_t got = platform::ReadFull(file.fd.get(), block, blockSize, path,
                                              left < blockSize ? size_t(left) : SIZE_MAX);
        if (got == 0)
            break;
        digester.update(block, got);
        if (beside)
            beside->hand(got);
        else if (alsoRead)
            alsoRead(block, got);
        result.bytesDigested += got;
        if (progress && !progress(result.bytesDigested)) {
            result.cancelled = true;
            return result;
        }
        if (got < blockSize)
            break;
    }
    if (beside)
        beside->finish();
    digester.finish(result.raw, result.hex);
    return result;
}

std::string DigestBuffer(DigestAlgorithm algorithm, const void* data, size_t length) {
    Digester digester(algorithm);
    digester.update(data, length);
    return digester.finishHex();
}

} // namespace crypto
