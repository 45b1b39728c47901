/*
 * Tells whether a key is the one in force by recomputing a seal, and writes the files that make
 * this possible. Two files in one folder work together: the identity, made once from random bytes,
 * and the proof, which repeats that identity and adds a seal computed over it with the key.
 * Checking reads the identity, then the proof, and compares both parts; storing reuses an identity
 * already there and makes one otherwise. The earlier fixed-text form has its own path, which
 * decrypts the file and compares its text.
 */
#include "crypto/PasswordProof.h"

#include "crypto/EncryptedFile.h"
#include "crypto/HexText.h"
#include "crypto/KeyedSeal.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "ui/DamagedFile.h"

#include <array>
#include <cerrno>
#include <openssl/rand.h>
#include <stdexcept>

namespace crypto {

namespace {

// The text an earlier build sealed nothing with: the same under every installation's key.
constexpr std::string_view kEarlierProofText = "Darirudizi password proof\n";
constexpr std::string_view kProofPurpose = "password proof";
constexpr size_t kIdentityBytes = 16;

bool IsIdentityText(std::string_view text) {
    // Two hex digits a byte make exactly 32 characters; upper-case digits are refused.
    if (text.size() != 2 * kIdentityBytes)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string NewIdentity() {
    std::array<uint8_t, kIdentityBytes> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("The system's crypto library failed to give random bytes.");
    return LowerHex(bytes.data(), bytes.size());
}

// The identity is sealed without the LF that ends it in both files, so storing and checking must
// pass it bare.
std::string SealOfIdentity(const FileKey& key, std::string_view identity) {
    return KeyedSeal(key, kProofPurpose, {identity});
}

} // namespace

std::string InstallationIdentityPath(std::string_view proofPath) {
    return platform::InFolder(std::string(platform::DirName(proofPath)),
                              kInstallationIdentityName);
}

std::optional<std::string> ReadInstallationIdentity(const std::string& proofPath) {
    const std::string path = InstallationIdentityPath(proofPath);
    std::optional<std::string> read = platform::ReadWholeFileIfPresent(path);
    if (!read)
        return std::nullopt;
    std::string text = std::move(*read);
    // The line end is tested first: an empty file fails there, so size() - 1 can't wrap around. A
    // whole file is 33 bytes, 32 digits and the LF.
    if (!text.ends_with('\n') || !IsIdentityText(std::string_view(text).substr(0, text.size() - 1)))
        throw ui::DamagedFile(path);
    text.pop_back();
    return text;
}

PasswordProofFile ReadPasswordProof(const std::string& path) {
    int err = 0;
    const std::optional<platform::FileFacts> facts = platform::TryStat(path, &err);
    if (!facts) {
        if (err == ENOENT)
            return {};
        platform::ThrowFileError(err, path);
    }
    // Settled before the seal file is read, so that a reset proof stays distinct from a spoilt
    // one, which comes out as Earlier.
    if (facts->isRegular() && facts->size == 0)
        return {ProofForm::Empty, {}, {}};
    // Reads only a regular file: a folder or anything else there is an error of its own.
    const std::optional<SealFile> file = ReadSealFile(path);
    if (!file)
        return {}; // gone since it was looked at
    std::string_view body = file->body;
    if (file->seal.empty() || !body.ends_with('\n') ||
        !IsIdentityText(body.substr(0, body.size() - 1)))
        return {ProofForm::Earlier, {}, {}};
    return {ProofForm::Sealed, std::string(body.substr(0, body.size() - 1)), file->seal};
}

bool SealedProofHolds(const PasswordProofFile& proof, std::string_view identity,
                      const FileKey& key) {
    // The identity is compared first, so a proof naming another installation fails before a seal
    // is computed.
    return proof.form == ProofForm::Sealed && proof.identity == identity &&
           proof.seal == SealOfIdentity(key, identity);
}

bool EarlierProofOpens(const std::string& path, const FileKey& key) {
    try {
        return DecryptToMemory(path, key, IndexIv(),
                               StoreCall{MissingInput::Silent, {}, nullptr, nullptr})
                   .text == kEarlierProofText;
    } catch (const platform::FileError&) {
        return false;
    }
}

bool PasswordProofOpens(const std::string& path, const FileKey& key) {
    try {
        const std::optional<std::string> identity = ReadInstallationIdentity(path);
        return identity && SealedProofHolds(ReadPasswordProof(path), *identity, key);
    } catch (const platform::FileError&) {
        return false;
    } catch (const ui::DamagedFile&) {
        return false;
    }
}

void StorePasswordProof(const std::string& path, const FileKey& key) {
    std::optional<std::string> identity = ReadInstallationIdentity(path);
    if (!identity) {
        identity = NewIdentity();
        // The identity is in place before the proof that names it. If writing the proof then
        // fails, the next call finds this identity and seals the same one.
        platform::AtomicReplaceContents(InstallationIdentityPath(path), *identity + "\n");
    }
    WriteSealFile(path, {*identity + "\n", SealOfIdentity(key, *identity)});
}

} // namespace crypto
