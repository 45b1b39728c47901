#include "crypto/Md5.h"

#include "crypto/FileDigest.h"
#include "crypto/HexText.h"
#include "crypto/Kernels.h"

#include <bit>
#include <cstring>

namespace crypto {

static_assert(std::endian::native == std::endian::little,
              "the digest is read straight out of the state words");
static_assert(sizeof(MD5_CTX) == 88);

namespace {

inline uint32_t LoadLe32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The four rounds of RFC 1321, written so each step's independent parts can issue together: in
// round 2 the two halves of G touch disjoint bits, so they are added rather than or-ed.
#define MD5_F(a, b, c, d, x, t, s)                                                                 \
    a += (x) + (t) + ((d) ^ ((b) & ((c) ^ (d))));                                                  \
    a = std::rotl(a, s) + (b)
#define MD5_G(a, b, c, d, x, t, s)                                                                 \
    a += (x) + (t) + (~(d) & (c));                                                                 \
    a += (d) & (b);                                                                                \
    a = std::rotl(a, s) + (b)
#define MD5_H(a, b, c, d, x, t, s)                                                                 \
    a += (x) + (t) + ((b) ^ (c) ^ (d));                                                            \
    a = std::rotl(a, s) + (b)
#define MD5_I(a, b, c, d, x, t, s)                                                                 \
    a += (x) + (t) + ((c) ^ ((b) | ~(d)));                                                         \
    a = std::rotl(a, s) + (b)

} // namespace

void Md5Blocks(uint32_t state[4], const uint8_t* data, size_t blocks) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks != 0; --blocks, data += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLe32(data + 4 * i);
        const uint32_t aa = a, bb = b, cc = c, dd = d;

        MD5_F(a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_F(d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_F(c, d, a, b, x[2], 0x242070db, 17);
        MD5_F(b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_F(a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_F(d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_F(c, d, a, b, x[6], 0xa8304613, 17);
        MD5_F(b, c, d, a, x[7], 0xfd469501, 22);
        MD5_F(a, b, c, d, x[8], 0x698098d8, 7);
        MD5_F(d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_F(c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_F(b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_F(a, b, c, d, x[12], 0x6b901122, 7);
        MD5_F(d, a, b, c, x[13], 0xfd987193, 12);
        MD5_F(c, d, a, b, x[14], 0xa679438e, 17);
        MD5_F(b, c, d, a, x[15], 0x49b40821, 22);

        MD5_G(a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_G(d, a, b, c, x[6], 0xc040b340, 9);
        MD5_G(c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_G(b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_G(a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_G(d, a, b, c, x[10], 0x02441453, 9);
        MD5_G(c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_G(b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_G(a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_G(d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_G(c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_G(b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_G(a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_G(d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_G(c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_G(b, c, d, a, x[12], 0x8d2a4c8a, 20);

        MD5_H(a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_H(d, a, b, c, x[8], 0x8771f681, 11);
        MD5_H(c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_H(b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_H(a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_H(d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_H(c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_H(b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_H(a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_H(d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_H(c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_H(b, c, d, a, x[6], 0x04881d05, 23);
        MD5_H(a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_H(d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_H(c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_H(b, c, d, a, x[2], 0xc4ac5665, 23);

        MD5_I(a, b, c, d, x[0], 0xf4292244, 6);
        MD5_I(d, a, b, c, x[7], 0x432aff97, 10);
        MD5_I(c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_I(b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_I(a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_I(d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_I(c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_I(b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_I(a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_I(d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_I(c, d, a, b, x[6], 0xa3014314, 15);
        MD5_I(b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_I(a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_I(d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_I(c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_I(b, c, d, a, x[9], 0xeb86d391, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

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
