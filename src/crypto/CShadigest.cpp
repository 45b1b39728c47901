/*
 * Computes a SHA digest of data fed in pieces and gives it as raw bytes and hex text. Init picks
 * the type and starts the library's digest, Update adds data, and Final takes the raw bytes and
 * renders the hex from them. Before the first Init the type is 0, so Update and Final throw.
 */
#include "crypto/CShadigest.h"

#include "crypto/HexText.h"

#include <cstring>
#include <stdexcept>

namespace crypto {

namespace {

[[noreturn]] void ThrowInvalidType() {
    throw std::runtime_error("Invalid SHA_TYPE type!");
}

} // namespace

CShadigest::CShadigest() {
    if (sizeof(sha_byte) != 1)
        throw std::runtime_error("sha_byte != 1!");
    if (sizeof(sha_word32) != 4)
        throw std::runtime_error("sha_word32 != 4!");
    if (sizeof(sha_word64) != 8)
        throw std::runtime_error("sha_word64 != 8!");
    // Until Final has run, hexText() gives an empty text and rawDigest() zero bytes.
    std::memset(m_hexText, 0, sizeof m_hexText);
    std::memset(m_rawDigest, 0, sizeof m_rawDigest);
}

CShadigest::~CShadigest() = default;

size_t CShadigest::DigestLength(SHA_TYPE type) {
    switch (type) {
    case kSha1:
        return 20;
    case kSha224:
        return 28;
    case kSha256:
        return 32;
    case kSha384:
        return 48;
    case kSha512:
        return 64;
    default:
        return 0;
    }
}

void CShadigest::ThrowIfInvalidType() const {
    if (m_type < kSha1 || m_type > kSha512)
        ThrowInvalidType();
}

void CShadigest::Init(SHA_TYPE type) {
    m_type = type;
    m_finished = false;
    ThrowIfInvalidType();
    // Types 1 to 5 in the order of the library's digests from SHA-1 on.
    m_digest.begin(static_cast<LibraryMd>(static_cast<int>(LibraryMd::Sha1) + int(type) - 1));
}

void CShadigest::Update(const void* data, size_t length) {
    ThrowIfInvalidType();
    m_digest.update(data, length);
}

const std::string& CShadigest::Final() {
    ThrowIfInvalidType();
    const size_t length = DigestLength(m_type);
    m_digest.finish(m_rawDigest);
    WriteLowerHex(m_rawDigest, length, m_hexText);
    // For SHA-512 the terminator lands at index 128, the last of the buffer's 129 characters.
    m_hexText[2 * length] = '\0';
    m_hexString.assign(m_hexText, 2 * length);
    m_finished = true;
    return m_hexString;
}

} // namespace crypto
