/*
 * Computes HMAC-SHA-256 seals under a key derived from the file key, and reads, writes and checks
 * the small files that hold them. KeyedSeal derives that key, then feeds a fresh HmacSha256 the
 * purpose and the parts. CompanionSealFile seals a database's seal together with one line per
 * list; SealedListSeals repeats that calculation and splits the lines only if the results agree.
 * WriteSealFile and ReadSealFile share one layout, body then seal line, so they must change
 * together.
 */
#include "crypto/KeyedSeal.h"

#include "crypto/HexText.h"
#include "crypto/PreparedCommit.h"
#include "platform/FileError.h"
#include "platform/SafeFile.h"

#include <array>
#include <cerrno>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <stdexcept>

namespace crypto {

namespace {

using Mac = std::array<uint8_t, 32>;

// The message that turns the file key into the seal key: another label gives another key, and
// seals already stored would no longer hold.
constexpr std::string_view kSealKeyLabel = "Darirudizi keyed seal";
constexpr size_t kSealHexLength = 64;
// What tells the seal of a database's lists from every other kind of seal.
constexpr std::string_view kCompanionSealPurpose = "companion lists";

[[noreturn]] void ThrowLibraryFailure() {
    throw std::runtime_error("The system's crypto library failed to compute a keyed seal.");
}

// Fetched once for the process: a fetch searches the library's providers.
EVP_MAC* HmacMethod() {
    static EVP_MAC* const method = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    // A failed fetch stays in the static as null, so later calls throw too, without trying again.
    if (method == nullptr)
        ThrowLibraryFailure();
    return method;
}

class HmacSha256 {
public:
    HmacSha256(const uint8_t* key, size_t keyLength) : context_(EVP_MAC_CTX_new(HmacMethod())) {
        if (!context_)
            ThrowLibraryFailure();
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end()};
        if (EVP_MAC_init(context_.get(), key, keyLength, params) != 1)
            ThrowLibraryFailure();
    }
    void update(const void* data, size_t length) {
        // An empty part adds no bytes here, but updateFramed has already fed its zero length, so
        // it still counts in the message.
        if (length > 0 &&
            EVP_MAC_update(context_.get(), static_cast<const unsigned char*>(data), length) != 1)
            ThrowLibraryFailure();
    }
    // A part as the message holds it: its length (8 bytes, least significant first), then it.
    void updateFramed(std::string_view part) {
        std::array<uint8_t, 8> length{};
        // Shifting gives the same bytes on every machine: a part of 300 bytes, 0x12C, is framed as
        // 2C 01 and six zeros.
        for (size_t i = 0; i < length.size(); ++i)
            length[i] = static_cast<uint8_t>(static_cast<uint64_t>(part.size()) >> (8 * i));
        update(length.data(), length.size());
        update(part.data(), part.size());
    }
    Mac finish() {
        Mac mac{};
        size_t written = 0;
        if (EVP_MAC_final(context_.get(), mac.data(), &written, mac.size()) != 1 ||
            written != mac.size())
            ThrowLibraryFailure();
        return mac;
    }

private:
    struct Free {
        void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
    };
    std::unique_ptr<EVP_MAC_CTX, Free> context_;
};

// The seal's own key: the file key never keys anything but the cipher.
Mac SealKeyOf(const FileKey& key) {
    HmacSha256 derive(key.data(), key.size());
    derive.update(kSealKeyLabel.data(), kSealKeyLabel.size());
    return derive.finish();
}

bool IsSealText(std::string_view text) {
    if (text.size() != kSealHexLength)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

std::string KeyedSeal(const FileKey& key, std::string_view purpose,
                      std::initializer_list<std::string_view> parts) {
    Mac sealKey = SealKeyOf(key);
    HmacSha256 mac(sealKey.data(), sealKey.size());
    sealKey.fill(0);
    mac.updateFramed(purpose);
    for (const std::string_view part : parts)
        mac.updateFramed(part);
    const Mac seal = mac.finish();
    return LowerHex(seal.data(), seal.size());
}

std::optional<SealFile> ReadSealFile(const std::string& path) {
    std::optional<std::string> read = platform::ReadWholeFileIfPresent(path);
    if (!read)
        return std::nullopt;
    std::string text = std::move(*read);
    SealFile file;
    if (!text.ends_with('\n'))
        return file;
    text.pop_back();
    const size_t lineStart = text.rfind('\n') + 1; // npos + 1 == 0 for a seal alone
    // Both fields are set or neither is, so text without a seal line is not handed on as a body.
    // With lines of 1 and 2 characters ahead of the seal, lineStart is 5 and the body is those 5
    // bytes, line ends included.
    if (IsSealText(std::string_view(text).substr(lineStart))) {
        file.seal = text.substr(lineStart);
        file.body = text.substr(0, lineStart);
    }
    return file;
}

SealFile CompanionSealFile(const FileKey& key, std::string_view databaseSeal,
                           const std::vector<std::string>& listSeals) {
    SealFile file;
    for (const std::string& seal : listSeals)
        file.body += seal + "\n";
    file.seal = KeyedSeal(key, kCompanionSealPurpose, {databaseSeal, file.body});
    return file;
}

std::optional<std::vector<std::string>> SealedListSeals(const SealFile& file, const FileKey& key,
                                                        std::string_view databaseSeal,
                                                        size_t count) {
    // The empty seal ReadSealFile gives for a malformed file fails here, since a computed seal has
    // 64 digits.
    if (file.seal != KeyedSeal(key, kCompanionSealPurpose, {databaseSeal, file.body}))
        return std::nullopt;
    std::vector<std::string> seals;
    // Every line must end in LF: without one, find returns npos, and npos + 1 sets start back to
    // 0. An empty body gives no seals and passes only for a count of 0.
    for (size_t start = 0; start < file.body.size();) {
        const size_t end = file.body.find('\n', start); // the body is whole lines
        seals.push_back(file.body.substr(start, end - start));
        start = end + 1;
    }
    if (seals.size() != count)
        return std::nullopt;
    return seals;
}

void WriteSealFile(const std::string& path, const SealFile& file) {
    platform::AtomicReplaceContents(path, file.body + file.seal + "\n");
}

void PrepareSealFile(const std::string& path, const SealFile& file, PreparedCommit& commit) {
    // The path is planned before its new version is written, and reported as prepared only once
    // the write has returned.
    commit.plan({path});
    WriteSealFile(PreparedCommit::preparedPath(path), file);
    commit.prepared(path);
}

} // namespace crypto
