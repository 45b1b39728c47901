#pragma once

#include "crypto/LibraryDigest.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace crypto {

using sha_byte = uint8_t;
using sha_word32 = uint32_t;
using sha_word64 = uint64_t;

// 1 SHA-1, 2 SHA-224, 3 SHA-256, 4 SHA-384, 5 SHA-512.
using SHA_TYPE = uint32_t;
inline constexpr SHA_TYPE kSha1 = 1;
inline constexpr SHA_TYPE kSha224 = 2;
inline constexpr SHA_TYPE kSha256 = 3;
inline constexpr SHA_TYPE kSha384 = 4;
inline constexpr SHA_TYPE kSha512 = 5;

// The SHA digests, rendered as lower-case hexadecimal, computed by the system's crypto library.
// Every failure is a std::runtime_error carrying its text ("Invalid SHA_TYPE type!" for a type
// outside 1..5).
class CShadigest {
public:
    CShadigest();
    ~CShadigest();
    CShadigest(const CShadigest&) = delete;
    CShadigest& operator=(const CShadigest&) = delete;

    void Init(SHA_TYPE type);
    void Update(const void* data, size_t length);
    // Completes the digest; the result is also in hexText() and rawDigest().
    const std::string& Final();

    const char* hexText() const { return m_hexText; }
    const uint8_t* rawDigest() const { return m_rawDigest; }
    SHA_TYPE type() const { return m_type; }
    bool finished() const { return m_finished; }
    // 20, 28, 32, 48 or 64 for types 1 to 5; 0 for any other.
    static size_t DigestLength(SHA_TYPE type);

private:
    void ThrowIfInvalidType() const;

    char m_hexText[129];
    SHA_TYPE m_type = 0;
    std::string m_hexString;
    bool m_finished = false;
    sha_byte m_rawDigest[64];
    LibraryDigest m_digest;
};

} // namespace crypto
