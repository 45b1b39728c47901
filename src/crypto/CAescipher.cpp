#include "crypto/CAescipher.h"

#include "crypto/Kernels.h"

#include <bit>
#include <cstring>
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#define DARIRUDIZI_X86 1
#endif

namespace crypto {

namespace {

static_assert(std::endian::native == std::endian::little,
              "round keys and table words are laid out for a little-endian machine");

// ---------------------------------------------------------------------------------------------
// Tables, derived at compile time from the field arithmetic so no constant can be mistyped.
// Words are little-endian: byte r of a column sits at bits 8r.

constexpr uint8_t XTime(uint8_t x) {
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return product;
}

constexpr uint8_t Rotl8(uint8_t x, int s) {
    return uint8_t((x << s) | (x >> (8 - s)));
}

struct AesTables {
    uint8_t sbox[256];
    uint8_t invSbox[256];
    uint32_t te[4][256];
    uint32_t td[4][256];
};

constexpr AesTables MakeTables() {
    AesTables t{};
    for (int x = 0; x < 256; ++x) {
        uint8_t inverse = 0;
        for (int y = 1; x != 0 && y < 256; ++y) {
            if (GfMul(uint8_t(x), uint8_t(y)) == 1) {
                inverse = uint8_t(y);
                break;
            }
        }
        const uint8_t s = uint8_t(inverse ^ Rotl8(inverse, 1) ^ Rotl8(inverse, 2) ^
                                  Rotl8(inverse, 3) ^ Rotl8(inverse, 4) ^ 0x63);
        t.sbox[x] = s;
        t.invSbox[s] = uint8_t(x);
    }
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = t.sbox[x];
        const uint32_t e = uint32_t(GfMul(s, 2)) | uint32_t(s) << 8 | uint32_t(s) << 16 |
                           uint32_t(GfMul(s, 3)) << 24;
        const uint8_t v = t.invSbox[x];
        const uint32_t d = uint32_t(GfMul(v, 14)) | uint32_t(GfMul(v, 9)) << 8 |
                           uint32_t(GfMul(v, 13)) << 16 | uint32_t(GfMul(v, 11)) << 24;
        for (int k = 0; k < 4; ++k) {
            t.te[k][x] = std::rotl(e, 8 * k);
            t.td[k][x] = std::rotl(d, 8 * k);
        }
    }
    return t;
}

constexpr AesTables kTables = MakeTables();

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

inline uint32_t SubWord(uint32_t w) {
    const auto& s = kTables.sbox;
    return uint32_t(s[w & 0xff]) | uint32_t(s[(w >> 8) & 0xff]) << 8 |
           uint32_t(s[(w >> 16) & 0xff]) << 16 | uint32_t(s[w >> 24]) << 24;
}

inline uint32_t InvMixColumn(uint32_t w) {
    const auto& td = kTables.td;
    const auto& s = kTables.sbox; // the td tables start with the inverse S-box; undo it
    return td[0][s[w & 0xff]] ^ td[1][s[(w >> 8) & 0xff]] ^ td[2][s[(w >> 16) & 0xff]] ^
           td[3][s[w >> 24]];
}

void ExpandKey(const uint8_t* key, int keyWords, int rounds, uint32_t* w) {
    const int total = 4 * (rounds + 1);
    for (int i = 0; i < keyWords; ++i)
        w[i] = Load32(key + 4 * i);
    uint8_t rcon = 1;
    for (int i = keyWords; i < total; ++i) {
        uint32_t t = w[i - 1];
        if (i % keyWords == 0) {
            t = SubWord(std::rotr(t, 8)) ^ rcon;
            rcon = XTime(rcon);
        } else if (keyWords > 6 && i % keyWords == 4) {
            t = SubWord(t);
        }
        w[i] = w[i - keyWords] ^ t;
    }
}

// The equivalent inverse cipher's schedule: round keys in reverse order, InvMixColumns applied to
// all but the first and last.
void ConvertToDecryption(int rounds, uint32_t* w) {
    for (int i = 0, j = rounds; i < j; ++i, --j) {
        for (int c = 0; c < 4; ++c) {
            const uint32_t t = w[4 * i + c];
            w[4 * i + c] = w[4 * j + c];
            w[4 * j + c] = t;
        }
    }
    for (int i = 4; i < 4 * rounds; ++i)
        w[i] = InvMixColumn(w[i]);
}

// ---------------------------------------------------------------------------------------------
// Portable block transforms.

// One body for both directions: decryption uses the inverse tables and takes its columns in the
// opposite order (InvShiftRows moves each row the other way).
template <bool Inverse>
void TransformPortable(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
    const auto& t = Inverse ? kTables.td : kTables.te;
    const auto& last = Inverse ? kTables.invSbox : kTables.sbox;
    constexpr int kStep = Inverse ? 3 : 1;
    uint32_t s[4];
    for (int c = 0; c < 4; ++c)
        s[c] = Load32(in + 4 * c) ^ rk[c];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        uint32_t n[4];
        for (int c = 0; c < 4; ++c) {
            n[c] = t[0][s[c] & 0xff] ^ t[1][(s[(c + kStep) & 3] >> 8) & 0xff] ^
                   t[2][(s[(c + 2) & 3] >> 16) & 0xff] ^ t[3][s[(c + 3 * kStep) & 3] >> 24] ^ rk[c];
        }
        for (int c = 0; c < 4; ++c)
            s[c] = n[c];
    }
    rk += 4;
    for (int c = 0; c < 4; ++c) {
        const uint32_t word = uint32_t(last[s[c] & 0xff]) |
                              uint32_t(last[(s[(c + kStep) & 3] >> 8) & 0xff]) << 8 |
                              uint32_t(last[(s[(c + 2) & 3] >> 16) & 0xff]) << 16 |
                              uint32_t(last[s[(c + 3 * kStep) & 3] >> 24]) << 24;
        Store32(out + 4 * c, word ^ rk[c]);
    }
}

void EncryptPortable(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
    TransformPortable<false>(rk, rounds, in, out);
}

void DecryptPortable(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
    TransformPortable<true>(rk, rounds, in, out);
}

inline void Xor16(uint8_t* out, const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 16; ++i)
        out[i] = uint8_t(a[i] ^ b[i]);
}

void EncryptCbcPortable(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out,
                        size_t blocks, uint8_t chain[16]) {
    for (size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
        uint8_t block[16];
        Xor16(block, in, chain);
        EncryptPortable(rk, rounds, block, out);
        std::memcpy(chain, out, 16);
    }
}

void DecryptCbcPortable(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out,
                        size_t blocks, uint8_t chain[16]) {
    for (size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
        uint8_t cipher[16], plain[16];
        std::memcpy(cipher, in, 16);
        DecryptPortable(rk, rounds, cipher, plain);
        Xor16(out, plain, chain);
        std::memcpy(chain, cipher, 16);
    }
}

// ---------------------------------------------------------------------------------------------
// AES instructions. The round count is a template parameter so every loop unrolls fully.

#ifdef DARIRUDIZI_X86

#define AES_TARGET gnu::target("aes,sse4.1")

template <int Rounds>
[[AES_TARGET, gnu::always_inline]] inline __m128i EncryptNi(__m128i x, const __m128i* rk) {
    x = _mm_xor_si128(x, _mm_load_si128(rk));
#pragma GCC unroll 14
    for (int r = 1; r < Rounds; ++r)
        x = _mm_aesenc_si128(x, _mm_load_si128(rk + r));
    return _mm_aesenclast_si128(x, _mm_load_si128(rk + Rounds));
}

template <int Rounds>
[[AES_TARGET, gnu::always_inline]] inline __m128i DecryptNi(__m128i x, const __m128i* rk) {
    x = _mm_xor_si128(x, _mm_load_si128(rk));
#pragma GCC unroll 14
    for (int r = 1; r < Rounds; ++r)
        x = _mm_aesdec_si128(x, _mm_load_si128(rk + r));
    return _mm_aesdeclast_si128(x, _mm_load_si128(rk + Rounds));
}

template <int Rounds>
[[AES_TARGET]] void EncryptBlockNi(const uint32_t* schedule, const uint8_t* in, uint8_t* out) {
    const auto* rk = reinterpret_cast<const __m128i*>(schedule);
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), EncryptNi<Rounds>(x, rk));
}

template <int Rounds>
[[AES_TARGET]] void DecryptBlockNi(const uint32_t* schedule, const uint8_t* in, uint8_t* out) {
    const auto* rk = reinterpret_cast<const __m128i*>(schedule);
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), DecryptNi<Rounds>(x, rk));
}

// Encryption chains each block on the one before, so it runs one block at a time; the round keys
// stay in registers across the whole buffer.
template <int Rounds>
[[AES_TARGET]] void EncryptCbcNi(const uint32_t* schedule, const uint8_t* in, uint8_t* out,
                                 size_t blocks, uint8_t chain[16]) {
    const auto* rkMem = reinterpret_cast<const __m128i*>(schedule);
    __m128i rk[Rounds + 1];
    for (int r = 0; r <= Rounds; ++r)
        rk[r] = _mm_load_si128(rkMem + r);
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
    for (size_t i = 0; i < blocks; ++i) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i));
        __m128i x = _mm_xor_si128(_mm_xor_si128(p, c), rk[0]);
#pragma GCC unroll 14
        for (int r = 1; r < Rounds; ++r)
            x = _mm_aesenc_si128(x, rk[r]);
        c = _mm_aesenclast_si128(x, rk[Rounds]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), c);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), c);
}

// Decryption has no such dependency: eight blocks go through the rounds side by side.
template <int Rounds>
[[AES_TARGET]] void DecryptCbcNi(const uint32_t* schedule, const uint8_t* in, uint8_t* out,
                                 size_t blocks, uint8_t chain[16]) {
    const auto* rk = reinterpret_cast<const __m128i*>(schedule);
    const auto* src = reinterpret_cast<const __m128i*>(in);
    auto* dst = reinterpret_cast<__m128i*>(out);
    __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
    constexpr size_t kLanes = 8;
    size_t i = 0;
    for (; i + kLanes <= blocks; i += kLanes) {
        __m128i c[kLanes], x[kLanes];
        const __m128i k0 = _mm_load_si128(rk);
#pragma GCC unroll 8
        for (size_t j = 0; j < kLanes; ++j) {
            c[j] = _mm_loadu_si128(src + i + j);
            x[j] = _mm_xor_si128(c[j], k0);
        }
#pragma GCC unroll 14
        for (int r = 1; r < Rounds; ++r) {
            const __m128i k = _mm_load_si128(rk + r);
#pragma GCC unroll 8
            for (size_t j = 0; j < kLanes; ++j)
                x[j] = _mm_aesdec_si128(x[j], k);
        }
        const __m128i kLast = _mm_load_si128(rk + Rounds);
#pragma GCC unroll 8
        for (size_t j = 0; j < kLanes; ++j)
            x[j] = _mm_aesdeclast_si128(x[j], kLast);
        _mm_storeu_si128(dst + i, _mm_xor_si128(x[0], prev));
        for (size_t j = 1; j < kLanes; ++j)
            _mm_storeu_si128(dst + i + j, _mm_xor_si128(x[j], c[j - 1]));
        prev = c[kLanes - 1];
    }
    for (; i < blocks; ++i) {
        const __m128i c = _mm_loadu_si128(src + i);
        _mm_storeu_si128(dst + i, _mm_xor_si128(DecryptNi<Rounds>(c, rk), prev));
        prev = c;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), prev);
}

#undef AES_TARGET

// With AES on 256-bit registers each instruction works on two blocks: eight registers carry
// sixteen blocks through the rounds at once. The cipher block before each block, needed for the
// final XOR, is taken from the registers already loaded, so in and out may be the same buffer.
#define WIDE_AES_TARGET gnu::target("vaes,avx2,aes,sse4.1")

template <int Rounds>
[[WIDE_AES_TARGET]] void DecryptCbcWide(const uint32_t* schedule, const uint8_t* in, uint8_t* out,
                                        size_t blocks, uint8_t chain[16]) {
    const auto* rk = reinterpret_cast<const __m128i*>(schedule);
    constexpr size_t kRegisters = 8;
    constexpr size_t kStep = 2 * kRegisters;
    __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
    size_t i = 0;
    for (; i + kStep <= blocks; i += kStep) {
        const auto* src = reinterpret_cast<const __m256i*>(in + 16 * i);
        auto* dst = reinterpret_cast<__m256i*>(out + 16 * i);
        __m256i c[kRegisters], x[kRegisters];
        const __m256i k0 = _mm256_broadcastsi128_si256(_mm_load_si128(rk));
#pragma GCC unroll 8
        for (size_t j = 0; j < kRegisters; ++j) {
            c[j] = _mm256_loadu_si256(src + j);
            x[j] = _mm256_xor_si256(c[j], k0);
        }
#pragma GCC unroll 14
        for (int r = 1; r < Rounds; ++r) {
            const __m256i k = _mm256_broadcastsi128_si256(_mm_load_si128(rk + r));
#pragma GCC unroll 8
            for (size_t j = 0; j < kRegisters; ++j)
                x[j] = _mm256_aesdec_epi128(x[j], k);
        }
        const __m256i kLast = _mm256_broadcastsi128_si256(_mm_load_si128(rk + Rounds));
        const __m256i first =
            _mm256_inserti128_si256(_mm256_castsi128_si256(prev), _mm256_castsi256_si128(c[0]), 1);
        _mm256_storeu_si256(dst, _mm256_xor_si256(_mm256_aesdeclast_epi128(x[0], kLast), first));
#pragma GCC unroll 8
        for (size_t j = 1; j < kRegisters; ++j) {
            const __m256i before = _mm256_permute2x128_si256(c[j - 1], c[j], 0x21);
            _mm256_storeu_si256(dst + j,
                                _mm256_xor_si256(_mm256_aesdeclast_epi128(x[j], kLast), before));
        }
        prev = _mm256_extracti128_si256(c[kRegisters - 1], 1);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), prev);
    DecryptCbcNi<Rounds>(schedule, in + 16 * i, out + 16 * i, blocks - i, chain);
}

#undef WIDE_AES_TARGET

// Calls fn.template operator()<Rounds>() for the object's round count.
template <typename Fn> void WithRounds(uint32_t rounds, Fn&& fn) {
    switch (rounds) {
    case 10:
        fn.template operator()<10>();
        break;
    case 12:
        fn.template operator()<12>();
        break;
    default:
        fn.template operator()<14>();
        break;
    }
}

#endif // DARIRUDIZI_X86

} // namespace

CAescipher::CAescipher() = default;

CAescipher::~CAescipher() {
    explicit_bzero(m_keySchedule, sizeof m_keySchedule);
}

int CAescipher::Init(uint32_t mode, uint32_t direction, const uint8_t* key, uint32_t keyLengthCode,
                     const uint8_t* iv) {
    m_state = 1;
    if (mode > kModeCfb1)
        return -1;
    m_mode = mode;
    if (direction > kDecrypt)
        return -2;
    m_direction = direction;
    if (iv)
        std::memcpy(m_iv, iv, sizeof m_iv);
    else
        std::memset(m_iv, 0, sizeof m_iv);
    if (keyLengthCode > kKey256)
        return -3;
    if (!key)
        return -4;

    const int keyWords = 4 + 2 * int(keyLengthCode);
    m_rounds = uint32_t(keyWords + 6);
    std::memset(m_keySchedule, 0, sizeof m_keySchedule);
    ExpandKey(key, keyWords, int(m_rounds), m_keySchedule);
    if (direction == kDecrypt)
        ConvertToDecryption(int(m_rounds), m_keySchedule);
    const CpuFeatures cpu = UsableCpuFeatures();
    m_accelerated = cpu.aesNi;
    m_wide = cpu.vaes;
    m_state = 0;
    return 0;
}

void CAescipher::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const {
#ifdef DARIRUDIZI_X86
    if (m_accelerated) {
        WithRounds(m_rounds, [&]<int R>() { EncryptBlockNi<R>(m_keySchedule, in, out); });
        return;
    }
#endif
    EncryptPortable(m_keySchedule, int(m_rounds), in, out);
}

void CAescipher::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const {
#ifdef DARIRUDIZI_X86
    if (m_accelerated) {
        WithRounds(m_rounds, [&]<int R>() { DecryptBlockNi<R>(m_keySchedule, in, out); });
        return;
    }
#endif
    DecryptPortable(m_keySchedule, int(m_rounds), in, out);
}

void CAescipher::EncryptCbc(const uint8_t* in, uint8_t* out, size_t blocks,
                            uint8_t chain[16]) const {
#ifdef DARIRUDIZI_X86
    if (m_accelerated) {
        WithRounds(m_rounds,
                   [&]<int R>() { EncryptCbcNi<R>(m_keySchedule, in, out, blocks, chain); });
        return;
    }
#endif
    EncryptCbcPortable(m_keySchedule, int(m_rounds), in, out, blocks, chain);
}

void CAescipher::DecryptCbc(const uint8_t* in, uint8_t* out, size_t blocks,
                            uint8_t chain[16]) const {
#ifdef DARIRUDIZI_X86
    if (m_wide) {
        WithRounds(m_rounds,
                   [&]<int R>() { DecryptCbcWide<R>(m_keySchedule, in, out, blocks, chain); });
        return;
    }
    if (m_accelerated) {
        WithRounds(m_rounds,
                   [&]<int R>() { DecryptCbcNi<R>(m_keySchedule, in, out, blocks, chain); });
        return;
    }
#endif
    DecryptCbcPortable(m_keySchedule, int(m_rounds), in, out, blocks, chain);
}

} // namespace crypto
