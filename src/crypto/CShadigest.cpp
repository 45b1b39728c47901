#include "crypto/CShadigest.h"

#include "crypto/HexText.h"
#include "crypto/Kernels.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace crypto {

namespace {

constexpr sha_word32 kSha1Initial[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
constexpr sha_word32 kSha224Initial[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                          0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
constexpr sha_word32 kSha256Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr sha_word64 kSha384Initial[8] = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
constexpr sha_word64 kSha512Initial[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

[[noreturn]] void ThrowInvalidType() {
    throw std::runtime_error("Invalid SHA_TYPE type!");
}

template <typename Word> void StoreBigEndian(Word value, uint8_t* out) {
    for (size_t i = 0; i < sizeof(Word); ++i)
        out[i] = uint8_t(value >> (8 * (sizeof(Word) - 1 - i)));
}

} // namespace

CShadigest::CShadigest() {
    if (sizeof(sha_byte) != 1)
        throw std::runtime_error("sha_byte != 1!");
    if (sizeof(sha_word32) != 4)
        throw std::runtime_error("sha_word32 != 4!");
    if (sizeof(sha_word64) != 8)
        throw std::runtime_error("sha_word64 != 8!");
    m_hostBigEndian = std::endian::native == std::endian::big;
    std::memset(m_hexText, 0, sizeof m_hexText);
    std::memset(m_rawDigest, 0, sizeof m_rawDigest);
    std::memset(&m_context, 0, sizeof m_context);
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
    std::memset(&m_context, 0, sizeof m_context);
    switch (type) {
    case kSha1:
        std::memcpy(m_context.state.w32, kSha1Initial, sizeof kSha1Initial);
        break;
    case kSha224:
        std::memcpy(m_context.state.w32, kSha224Initial, sizeof kSha224Initial);
        break;
    case kSha256:
        std::memcpy(m_context.state.w32, kSha256Initial, sizeof kSha256Initial);
        break;
    case kSha384:
        std::memcpy(m_context.state.w64, kSha384Initial, sizeof kSha384Initial);
        break;
    case kSha512:
        std::memcpy(m_context.state.w64, kSha512Initial, sizeof kSha512Initial);
        break;
    default:
        ThrowInvalidType();
    }
}

void CShadigest::Compress(const uint8_t* blocks, size_t count) {
    switch (m_type) {
    case kSha1:
        Sha1Blocks(m_context.state.w32, blocks, count);
        break;
    case kSha224:
    case kSha256:
        Sha256Blocks(m_context.state.w32, blocks, count);
        break;
    default:
        Sha512Blocks(m_context.state.w64, blocks, count);
        break;
    }
}

void CShadigest::Update(const void* data, size_t length) {
    ThrowIfInvalidType();
    const auto* input = static_cast<const uint8_t*>(data);
    const size_t blockSize = Is64BitType() ? 128 : 64;
    const size_t index = size_t(m_context.bitCount[0] / 8) % blockSize;

    // The bit count grows by 8 per byte; the 64-bit types carry into the high word.
    const uint64_t addedLow = uint64_t(length) << 3;
    const uint64_t before = m_context.bitCount[0];
    m_context.bitCount[0] += addedLow;
    if (Is64BitType())
        m_context.bitCount[1] += (uint64_t(length) >> 61) + (m_context.bitCount[0] < before);

    const size_t room = blockSize - index;
    if (length < room) {
        std::memcpy(m_context.buffer + index, input, length);
        return;
    }
    if (index != 0) {
        std::memcpy(m_context.buffer + index, input, room);
        Compress(m_context.buffer, 1);
        input += room;
        length -= room;
    }
    const size_t whole = length / blockSize;
    Compress(input, whole);
    std::memcpy(m_context.buffer, input + whole * blockSize, length - whole * blockSize);
}

const std::string& CShadigest::Final() {
    ThrowIfInvalidType();
    const bool wide = Is64BitType();
    const size_t blockSize = wide ? 128 : 64;
    const size_t lengthAt = blockSize - (wide ? 16 : 8);
    const size_t index = size_t(m_context.bitCount[0] / 8) % blockSize;
    uint8_t* block = m_context.buffer;

    block[index] = 0x80;
    if (index + 1 > lengthAt) {
        std::memset(block + index + 1, 0, blockSize - index - 1);
        Compress(block, 1);
        std::memset(block, 0, lengthAt);
    } else {
        std::memset(block + index + 1, 0, lengthAt - index - 1);
    }
    if (wide) {
        StoreBigEndian(m_context.bitCount[1], block + 112);
        StoreBigEndian(m_context.bitCount[0], block + 120);
    } else {
        StoreBigEndian(m_context.bitCount[0], block + 56);
    }
    Compress(block, 1);

    const size_t length = DigestLength(m_type);
    if (wide) {
        for (size_t i = 0; i < length / 8; ++i)
            StoreBigEndian(m_context.state.w64[i], m_rawDigest + 8 * i);
    } else {
        for (size_t i = 0; i < length / 4; ++i)
            StoreBigEndian(m_context.state.w32[i], m_rawDigest + 4 * i);
    }
    WriteLowerHex(m_rawDigest, length, m_hexText);
    m_hexText[2 * length] = '\0';
    m_hexString.assign(m_hexText, 2 * length);
    m_finished = true;
    return m_hexString;
}

} // namespace crypto
