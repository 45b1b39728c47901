#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace crypto {

using Md5Digest = std::array<uint8_t, 16>;

// The MD5 context. After MD5Final the state holds the digest and the buffer is zero; the context
// may then be fed again without MD5Init, continuing from the digest with its byte count running on.
// The key derivation depends on exactly that continuation.
struct MD5_CTX {
    uint8_t buffer[64];
    uint32_t state[4];
    uint32_t count[2]; // bytes fed since MD5Init, low half first
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const void* data, size_t length);
// Returns the 16-byte digest, which lies inside the context: copy it before feeding again.
const uint8_t* MD5Final(MD5_CTX* context);

// The digest of a text as keys and vectors are derived from it: the first 64 characters are fed
// floor(n / 64) times, then the characters from 64 * floor(n / 64) on. Below 128 characters this is
// the ordinary MD5; from 128 on the middle of the text is replaced by its first 64 characters
// again. Stored keys and vectors depend on this, so it must not be "corrected".
Md5Digest MD5OfText(std::string_view text);
// Feeds a text by that rule into an initialised context, without finalising it.
void MD5FeedText(MD5_CTX* context, std::string_view text);

// The ordinary MD5 of a file's bytes; throws platform::FileError.
Md5Digest MD5OfFile(const std::string& path);

// 32 lower-case hexadecimal characters.
std::string MD5Hex(const uint8_t digest[16]);
inline std::string MD5Hex(const Md5Digest& digest) {
    return MD5Hex(digest.data());
}

// The ordinary MD5 of bytes in memory.
Md5Digest MD5OfBytes(const void* data, size_t length);

} // namespace crypto
