#include "crypto/Md5.h"

#include "crypto/FileDigest.h"
#include "crypto/HexText.h"

#include <bit>
#include <cstring>
// The plain MD5 interface is deprecated in favour of the digest one, which cannot go on from a
// chaining value (see Md5Blocks).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

namespace crypto {

static_assert(std::endian::native == std::endian::little,
              "the digest is read straight out of the state words");
static_assert(sizeof(MD5_CTX) == 88);

namespace {

// Compresses whole blocks into the state with the library's MD5 block function. Its digest
// interface starts every digest at the standard chaining value; the key's continuation goes on
// from a digest, so the blocks go through the one interface that takes a chaining value of ours:
// the plain MD5 context, whose fields are the library's documented layout.
void Md5Blocks(uint32_t state[4], const uint8_t* data, size_t blocks) {
    if (blocks == 0)
        return;
    ::MD5_CTX library{};
    library.A = state[0];
    library.B = state[1];
    library.C = state[2];
    library.D = state[3];
    MD5_Update(&library, data, blocks * 64);
    state[0] = library.A;
    state[1] = library.B;
    state[2] = library.C;
    state[3] = library.D;
}

} // namespace

void MD5Init(MD5_CTX* context) {
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->count[0] = 0;
    context->count[1] = 0;
}

void MD5Update(MD5_CTX* context, const void* data, size_t length) {
    const auto* input = static_cast<const uint8_t*>(data);
    const size_t index = context->count[0] & 63;
    const uint64_t count =
        ((uint64_t(context->count[1]) << 32) | context->count[0]) + uint64_t(length);
    context->count[0] = uint32_t(count);
    context->count[1] = uint32_t(count >> 32);

    const size_t room = 64 - index;
    if (length < room) {
        std::memcpy(context->buffer + index, input, length);
        return;
    }
    std::memcpy(context->buffer + index, input, room);
    Md5Blocks(context->state, context->buffer, 1);
    input += room;
    length -= room;
    const size_t whole = length / 64;
    Md5Blocks(context->state, input, whole);
    std::memcpy(context->buffer, input + whole * 64, length - whole * 64);
}

const uint8_t* MD5Final(MD5_CTX* context) {
    const size_t index = context->count[0] & 63;
    uint8_t* block = context->buffer;
    block[index] = 0x80;
    if (index > 55) {
        std::memset(block + index + 1, 0, 63 - index);
        Md5Blocks(context->state, block, 1);
        std::memset(block, 0, 56);
    } else {
        std::memset(block + index + 1, 0, 55 - index);
    }
    const uint32_t bitsLow = context->count[0] << 3;
    const uint32_t bitsHigh = (context->count[1] << 3) | (context->count[0] >> 29);
    std::memcpy(block + 56, &bitsLow, 4);
    std::memcpy(block + 60, &bitsHigh, 4);
    Md5Blocks(context->state, block, 1);
    std::memset(block, 0, 64);
    // On a little-endian machine the state words already lie in digest byte order.
    return reinterpret_cast<const uint8_t*>(context->state);
}

void MD5FeedText(MD5_CTX* context, std::string_view text) {
    const size_t pieces = text.size() / 64;
    for (size_t i = 0; i < pieces; ++i)
        MD5Update(context, text.data(), 64);
    MD5Update(context, text.data() + pieces * 64, text.size() - pieces * 64);
}

Md5Digest MD5OfText(std::string_view text) {
    MD5_CTX context;
    MD5Init(&context);
    MD5FeedText(&context, text);
    Md5Digest digest;
    std::memcpy(digest.data(), MD5Final(&context), digest.size());
    return digest;
}

Md5Digest MD5OfBytes(const void* data, size_t length) {
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, data, length);
    Md5Digest digest;
    std::memcpy(digest.data(), MD5Final(&context), digest.size());
    return digest;
}

Md5Digest MD5OfFile(const std::string& path) {
    const FileDigest result = DigestFile(path, DigestAlgorithm::Md5);
    Md5Digest digest;
    std::memcpy(digest.data(), result.raw.data(), digest.size());
    return digest;
}

std::string MD5Hex(const uint8_t digest[16]) {
    return LowerHex(digest, 16);
}

} // namespace crypto
