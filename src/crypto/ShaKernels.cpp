// Compression functions of SHA-1, SHA-256 and SHA-512: portable code, and the CPU's SHA
// instructions where present. Each accelerated routine carries its own target attribute, so the
// rest of the program is built for the baseline CPU and still runs where they are missing.
#include "crypto/Kernels.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define DARIRUDIZI_X86 1
#endif

namespace crypto {

namespace {

inline uint32_t LoadBe32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

inline uint64_t LoadBe64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// ---------------------------------------------------------------------------------------------
// SHA-1

#define SHA1_ROUND(a, b, c, d, e, f, k, w)                                                         \
    e += std::rotl(a, 5) + (f) + (k) + (w);                                                        \
    b = std::rotl(b, 30)

void Sha1BlocksPortable(uint32_t state[5], const uint8_t* data, size_t blocks) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (; blocks != 0; --blocks, data += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBe32(data + 4 * i);
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
        auto next = [&w](int t) {
            const uint32_t v =
                std::rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
            w[t & 15] = v;
            return v;
        };
#pragma GCC unroll 20
        for (int t = 0; t < 20; t += 5) {
            const auto wt = [&](int i) { return t + i < 16 ? w[t + i] : next(t + i); };
            SHA1_ROUND(a, b, c, d, e, d ^ (b & (c ^ d)), 0x5a827999u, wt(0));
            SHA1_ROUND(e, a, b, c, d, c ^ (a & (b ^ c)), 0x5a827999u, wt(1));
            SHA1_ROUND(d, e, a, b, c, b ^ (e & (a ^ b)), 0x5a827999u, wt(2));
            SHA1_ROUND(c, d, e, a, b, a ^ (d & (e ^ a)), 0x5a827999u, wt(3));
            SHA1_ROUND(b, c, d, e, a, e ^ (c & (d ^ e)), 0x5a827999u, wt(4));
        }
#pragma GCC unroll 20
        for (int t = 20; t < 40; t += 5) {
            SHA1_ROUND(a, b, c, d, e, b ^ c ^ d, 0x6ed9eba1u, next(t));
            SHA1_ROUND(e, a, b, c, d, a ^ b ^ c, 0x6ed9eba1u, next(t + 1));
            SHA1_ROUND(d, e, a, b, c, e ^ a ^ b, 0x6ed9eba1u, next(t + 2));
            SHA1_ROUND(c, d, e, a, b, d ^ e ^ a, 0x6ed9eba1u, next(t + 3));
            SHA1_ROUND(b, c, d, e, a, c ^ d ^ e, 0x6ed9eba1u, next(t + 4));
        }
#pragma GCC unroll 20
        for (int t = 40; t < 60; t += 5) {
            SHA1_ROUND(a, b, c, d, e, (b & c) | (d & (b | c)), 0x8f1bbcdcu, next(t));
            SHA1_ROUND(e, a, b, c, d, (a & b) | (c & (a | b)), 0x8f1bbcdcu, next(t + 1));
            SHA1_ROUND(d, e, a, b, c, (e & a) | (b & (e | a)), 0x8f1bbcdcu, next(t + 2));
            SHA1_ROUND(c, d, e, a, b, (d & e) | (a & (d | e)), 0x8f1bbcdcu, next(t + 3));
            SHA1_ROUND(b, c, d, e, a, (c & d) | (e & (c | d)), 0x8f1bbcdcu, next(t + 4));
        }
#pragma GCC unroll 20
        for (int t = 60; t < 80; t += 5) {
            SHA1_ROUND(a, b, c, d, e, b ^ c ^ d, 0xca62c1d6u, next(t));
            SHA1_ROUND(e, a, b, c, d, a ^ b ^ c, 0xca62c1d6u, next(t + 1));
            SHA1_ROUND(d, e, a, b, c, e ^ a ^ b, 0xca62c1d6u, next(t + 2));
            SHA1_ROUND(c, d, e, a, b, d ^ e ^ a, 0xca62c1d6u, next(t + 3));
            SHA1_ROUND(b, c, d, e, a, c ^ d ^ e, 0xca62c1d6u, next(t + 4));
        }
        a += a0;
        b += b0;
        c += c0;
        d += d0;
        e += e0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
    state[4] = e;
}

#undef SHA1_ROUND

// ---------------------------------------------------------------------------------------------
// SHA-256

alignas(64) constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// ---------------------------------------------------------------------------------------------
// SHA-512 (and the SHA-2 body both widths share)

alignas(64) constexpr uint64_t kSha512K[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

// SHA-256 and SHA-512 share one round structure over words of different widths.
struct Sha256Params {
    using Word = uint32_t;
    static constexpr int kRounds = 64;
    static constexpr const Word* kK = kSha256K;
    static Word Load(const uint8_t* p) { return LoadBe32(p); }
    static Word Sum0(Word a) { return std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22); }
    static Word Sum1(Word e) { return std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25); }
    static Word Sigma0(Word w) { return std::rotr(w, 7) ^ std::rotr(w, 18) ^ (w >> 3); }
    static Word Sigma1(Word w) { return std::rotr(w, 17) ^ std::rotr(w, 19) ^ (w >> 10); }
};

struct Sha512Params {
    using Word = uint64_t;
    static constexpr int kRounds = 80;
    static constexpr const Word* kK = kSha512K;
    static Word Load(const uint8_t* p) { return LoadBe64(p); }
    static Word Sum0(Word a) { return std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39); }
    static Word Sum1(Word e) { return std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41); }
    static Word Sigma0(Word w) { return std::rotr(w, 1) ^ std::rotr(w, 8) ^ (w >> 7); }
    static Word Sigma1(Word w) { return std::rotr(w, 19) ^ std::rotr(w, 61) ^ (w >> 6); }
};

// One round, given the message word already added to its constant. The callers rotate the roles
// of the eight variables instead of moving values. Ch is written as two halves with no bit in
// common, so they are added into the sum; Maj(a, b, c) = ((a ^ b) & (b ^ c)) ^ b, where b ^ c is
// the previous round's a ^ b and is carried over in bc.
template <typename P, typename W = typename P::Word>
[[gnu::always_inline]] inline void Sha2Round(W a, W b, W& d, W e, W f, W g, W& h, W wk, W& bc) {
    const W t1 = h + wk + (e & f) + (~e & g) + P::Sum1(e);
    const W ab = a ^ b;
    const W maj = (ab & bc) ^ b;
    bc = ab;
    d += t1;
    h = t1 + maj + P::Sum0(a);
}

// Eight rounds; wk(j) gives the message word plus constant of round base + j.
template <typename P, typename W, typename WordPlusK>
[[gnu::always_inline]] inline void Sha2EightRounds(W v[8], int base, const WordPlusK& wk, W& bc) {
    W &a = v[0], &b = v[1], &c = v[2], &d = v[3], &e = v[4], &f = v[5], &g = v[6], &h = v[7];
    Sha2Round<P>(a, b, d, e, f, g, h, wk(base), bc);
    Sha2Round<P>(h, a, c, d, e, f, g, wk(base + 1), bc);
    Sha2Round<P>(g, h, b, c, d, e, f, wk(base + 2), bc);
    Sha2Round<P>(f, g, a, b, c, d, e, wk(base + 3), bc);
    Sha2Round<P>(e, f, h, a, b, c, d, wk(base + 4), bc);
    Sha2Round<P>(d, e, g, h, a, b, c, wk(base + 5), bc);
    Sha2Round<P>(c, d, f, g, h, a, b, wk(base + 6), bc);
    Sha2Round<P>(b, c, e, f, g, h, a, wk(base + 7), bc);
}

// The rounds run sixteen at a time: sixteen rounds return the variables to their roles and the
// message ring to its start, so every index below is a constant once the loops are unrolled.
template <typename P, typename W = typename P::Word>
[[gnu::always_inline]] inline void Sha2BlocksBody(W state[8], const uint8_t* data, size_t blocks) {
    for (; blocks != 0; --blocks, data += 16 * sizeof(W)) {
        W w[16];
        for (int j = 0; j < 16; ++j)
            w[j] = P::Load(data + sizeof(W) * j);
        W v[8];
        for (int j = 0; j < 8; ++j)
            v[j] = state[j];
        W bc = v[1] ^ v[2];
#pragma GCC unroll 5
        for (int i = 0; i < P::kRounds; i += 16) {
            if (i != 0) {
#pragma GCC unroll 16
                for (int j = 0; j < 16; ++j)
                    w[j] +=
                        P::Sigma0(w[(j + 1) & 15]) + P::Sigma1(w[(j + 14) & 15]) + w[(j + 9) & 15];
            }
            const W* k = P::kK + i;
            const auto wk = [&w, k](int j) { return k[j] + w[j]; };
            Sha2EightRounds<P>(v, 0, wk, bc);
            Sha2EightRounds<P>(v, 8, wk, bc);
        }
        for (int j = 0; j < 8; ++j)
            state[j] += v[j];
    }
}

void Sha256BlocksPortable(uint32_t state[8], const uint8_t* data, size_t blocks) {
    Sha2BlocksBody<Sha256Params>(state, data, blocks);
}

void Sha512BlocksPortable(uint64_t state[8], const uint8_t* data, size_t blocks) {
    Sha2BlocksBody<Sha512Params>(state, data, blocks);
}

#ifdef DARIRUDIZI_X86

// The same code with the three-operand rotate and AND-NOT instructions.
[[gnu::target("bmi,bmi2")]] void Sha512BlocksBmi2(uint64_t state[8], const uint8_t* data,
                                                  size_t blocks) {
    Sha2BlocksBody<Sha512Params>(state, data, blocks);
}

#define SHA512_VECTOR_TARGET gnu::target("avx512f,avx512vl,bmi,bmi2")

// One round in fixed instructions: the compiler's version spends extra moves on copies, and the
// round is short enough that every instruction shows. bcIn is b ^ c; on return, abOut holds a ^ b
// for the next round and bcIn is free (the two swap roles every round). Both double as scratch
// while they hold nothing, so the round needs only one register of its own.
[[gnu::always_inline]] inline void Sha512AsmRound(uint64_t a, uint64_t b, uint64_t& d, uint64_t e,
                                                  uint64_t f, uint64_t g, uint64_t& h,
                                                  const uint64_t& wk, uint64_t& bcIn,
                                                  uint64_t& abOut) {
    uint64_t t1;
    asm("add %[wk], %[h]\n\t"
        "andn %[g], %[e], %[t1]\n\t"
        "add %[t1], %[h]\n\t"
        "mov %[e], %[t1]\n\t"
        "and %[f], %[t1]\n\t"
        "add %[t1], %[h]\n\t"
        "rorx $14, %[e], %[t1]\n\t"
        "rorx $18, %[e], %[ab]\n\t"
        "xor %[ab], %[t1]\n\t"
        "rorx $41, %[e], %[ab]\n\t"
        "xor %[ab], %[t1]\n\t"
        "add %[t1], %[h]\n\t"
        "add %[h], %[d]\n\t"
        "mov %[a], %[ab]\n\t"
        "xor %[b], %[ab]\n\t"
        "and %[ab], %[bc]\n\t"
        "xor %[b], %[bc]\n\t"
        "add %[bc], %[h]\n\t"
        "rorx $28, %[a], %[t1]\n\t"
        "rorx $34, %[a], %[bc]\n\t"
        "xor %[bc], %[t1]\n\t"
        "rorx $39, %[a], %[bc]\n\t"
        "xor %[bc], %[t1]\n\t"
        "add %[t1], %[h]"
        : [d] "+r"(d), [h] "+r"(h), [bc] "+r"(bcIn), [ab] "=&r"(abOut), [t1] "=&r"(t1)
        : [a] "r"(a), [b] "r"(b), [e] "r"(e), [f] "r"(f), [g] "r"(g), [wk] "m"(wk)
        : "cc");
}

template <typename WordPlusK>
[[gnu::always_inline]] inline void
Sha512AsmEightRounds(uint64_t v[8], int base, const WordPlusK& wk, uint64_t& x, uint64_t& y) {
    uint64_t &a = v[0], &b = v[1], &c = v[2], &d = v[3], &e = v[4], &f = v[5], &g = v[6], &h = v[7];
    Sha512AsmRound(a, b, d, e, f, g, h, wk(base), x, y);
    Sha512AsmRound(h, a, c, d, e, f, g, wk(base + 1), y, x);
    Sha512AsmRound(g, h, b, c, d, e, f, wk(base + 2), x, y);
    Sha512AsmRound(f, g, a, b, c, d, e, wk(base + 3), y, x);
    Sha512AsmRound(e, f, h, a, b, c, d, wk(base + 4), x, y);
    Sha512AsmRound(d, e, g, h, a, b, c, wk(base + 5), y, x);
    Sha512AsmRound(c, d, f, g, h, a, b, wk(base + 6), x, y);
    Sha512AsmRound(b, c, e, f, g, h, a, wk(base + 7), y, x);
}

// Words 2j and 2j + 1 of the block at p and of the one after it, in host order.
[[SHA512_VECTOR_TARGET]] inline __m256i Sha512LoadPairs(const uint8_t* p) {
    const __m256i byteSwap = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                              7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 128));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1),
                               byteSwap);
}

// Hides where p points from the optimiser, so that the rounds load their words from the buffer
// rather than extracting them from the vector registers that were stored there, one at a time.
inline const uint64_t* Untraced(const uint64_t* p) {
    asm("" : "+r"(p));
    return p;
}

// GCC 12 takes the undefined upper operand of the 512-bit intrinsics for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// With 64-bit vector rotates, the message schedule moves to the vector units, one step ahead of
// the rounds, and the integer units do nothing but rounds. Four blocks go together: each 512-bit
// register holds the same pair of words of all four, so one schedule computation serves four
// blocks. Sixteen words live in eight registers; the pairs one and seven back straddle two of
// them and a two-source permute picks them out. The first block's rounds run alongside the
// schedule, the other three on words already computed.
[[SHA512_VECTOR_TARGET]] inline __m512i Sha512NextQuads(const __m512i x[8], int j) {
    const __m512i straddle = _mm512_setr_epi64(1, 8, 3, 10, 5, 12, 7, 14);
    const __m512i w16 = x[j];
    const __m512i w15 = _mm512_permutex2var_epi64(x[j], straddle, x[(j + 1) % 8]);
    const __m512i w7 = _mm512_permutex2var_epi64(x[(j + 4) % 8], straddle, x[(j + 5) % 8]);
    const __m512i w2 = x[(j + 7) % 8];
    const __m512i s0 = _mm512_ternarylogic_epi64(_mm512_ror_epi64(w15, 1), _mm512_ror_epi64(w15, 8),
                                                 _mm512_srli_epi64(w15, 7), 0x96);
    const __m512i s1 = _mm512_ternarylogic_epi64(_mm512_ror_epi64(w2, 19), _mm512_ror_epi64(w2, 61),
                                                 _mm512_srli_epi64(w2, 6), 0x96);
    return _mm512_add_epi64(_mm512_add_epi64(w16, s0), _mm512_add_epi64(w7, s1));
}

// Constants 2j and 2j + 1, for all four blocks.
[[SHA512_VECTOR_TARGET]] inline __m512i Sha512ConstantQuads(const __m128i* k, int j) {
    return _mm512_broadcast_i32x4(_mm_load_si128(k + j));
}

[[SHA512_VECTOR_TARGET]] void Sha512BlockQuadsAvx512(uint64_t state[8], const uint8_t* data,
                                                     size_t quads) {
    const auto* k = reinterpret_cast<const __m128i*>(kSha512K);
    for (; quads != 0; --quads, data += 512) {
        // wk[8 * j + 2 * n .. 8 * j + 2 * n + 1]: words 2j and 2j + 1 of block n plus constants.
        alignas(64) uint64_t wk[320];
        auto* wkQuads = reinterpret_cast<__m512i*>(wk);
        __m512i x[8];
        for (int j = 0; j < 8; ++j) {
            x[j] = _mm512_inserti64x4(_mm512_castsi256_si512(Sha512LoadPairs(data + 16 * j)),
                                      Sha512LoadPairs(data + 256 + 16 * j), 1);
            _mm512_store_si512(wkQuads + j, _mm512_add_epi64(x[j], Sha512ConstantQuads(k, j)));
        }
        const uint64_t* words = Untraced(wk);
        const auto block = [words](int n) {
            return
                [words, n](int t) -> const uint64_t& { return words[8 * (t / 2) + 2 * n + t % 2]; };
        };

        uint64_t v[8];
        for (int j = 0; j < 8; ++j)
            v[j] = state[j];
        uint64_t bc = v[1] ^ v[2], ab = 0;
#pragma GCC unroll 5
        for (int i = 0; i < 80; i += 16) {
            if (i + 16 < 80) {
#pragma GCC unroll 8
                for (int j = 0; j < 8; ++j) {
                    const int pair = (i + 16) / 2 + j;
                    x[j] = Sha512NextQuads(x, j);
                    _mm512_store_si512(wkQuads + pair,
                                       _mm512_add_epi64(x[j], Sha512ConstantQuads(k, pair)));
                }
            }
            Sha512AsmEightRounds(v, i, block(0), bc, ab);
            Sha512AsmEightRounds(v, i + 8, block(0), bc, ab);
        }
        for (int n = 1; n < 4; ++n) {
            for (int j = 0; j < 8; ++j)
                v[j] = state[j] += v[j];
            bc = v[1] ^ v[2];
#pragma GCC unroll 10
            for (int i = 0; i < 80; i += 8)
                Sha512AsmEightRounds(v, i, block(n), bc, ab);
        }
        for (int j = 0; j < 8; ++j)
            state[j] += v[j];
    }
}

#pragma GCC diagnostic pop

#undef SHA512_VECTOR_TARGET

// ---------------------------------------------------------------------------------------------
// SHA instructions. The state is kept in the register order the instructions want and converted
// once per call, not per block.

#define SHA_TARGET gnu::target("sha,sse4.1,ssse3")

[[SHA_TARGET]] void Sha1BlocksShaNi(uint32_t state[5], const uint8_t* data, size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    __m128i e1;
    __m128i m0, m1, m2, m3;

// One group of four rounds, g = 0..19: message words of group g are in m[g % 4]; the E values
// alternate between two registers; the schedule for later groups is advanced alongside.
#define SHA1_GROUP(g, eCur, eNext, mCur, mNext, mPrev, mPrev2, func)                               \
    eCur = _mm_sha1nexte_epu32(eCur, mCur);                                                        \
    eNext = abcd;                                                                                  \
    if ((g) >= 3 && (g) <= 18)                                                                     \
        mNext = _mm_sha1msg2_epu32(mNext, mCur);                                                   \
    abcd = _mm_sha1rnds4_epu32(abcd, eCur, func);                                                  \
    if ((g) >= 1 && (g) <= 16)                                                                     \
        mPrev = _mm_sha1msg1_epu32(mPrev, mCur);                                                   \
    if ((g) >= 2 && (g) <= 17)                                                                     \
    mPrev2 = _mm_xor_si128(mPrev2, mCur)

    for (; blocks != 0; --blocks, data += 64) {
        const __m128i abcdSaved = abcd;
        const __m128i eSaved = e0;
        const auto* in = reinterpret_cast<const __m128i*>(data);
        m0 = _mm_shuffle_epi8(_mm_loadu_si128(in + 0), byteSwap);
        m1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byteSwap);
        m2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byteSwap);
        m3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byteSwap);

        // Group 0 adds the first message words to E directly.
        e0 = _mm_add_epi32(e0, m0);
        e1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);

        SHA1_GROUP(1, e1, e0, m1, m2, m0, m3, 0);
        SHA1_GROUP(2, e0, e1, m2, m3, m1, m0, 0);
        SHA1_GROUP(3, e1, e0, m3, m0, m2, m1, 0);
        SHA1_GROUP(4, e0, e1, m0, m1, m3, m2, 0);
        SHA1_GROUP(5, e1, e0, m1, m2, m0, m3, 1);
        SHA1_GROUP(6, e0, e1, m2, m3, m1, m0, 1);
        SHA1_GROUP(7, e1, e0, m3, m0, m2, m1, 1);
        SHA1_GROUP(8, e0, e1, m0, m1, m3, m2, 1);
        SHA1_GROUP(9, e1, e0, m1, m2, m0, m3, 1);
        SHA1_GROUP(10, e0, e1, m2, m3, m1, m0, 2);
        SHA1_GROUP(11, e1, e0, m3, m0, m2, m1, 2);
        SHA1_GROUP(12, e0, e1, m0, m1, m3, m2, 2);
        SHA1_GROUP(13, e1, e0, m1, m2, m0, m3, 2);
        SHA1_GROUP(14, e0, e1, m2, m3, m1, m0, 2);
        SHA1_GROUP(15, e1, e0, m3, m0, m2, m1, 3);
        SHA1_GROUP(16, e0, e1, m0, m1, m3, m2, 3);
        SHA1_GROUP(17, e1, e0, m1, m2, m0, m3, 3);
        SHA1_GROUP(18, e0, e1, m2, m3, m1, m0, 3);
        SHA1_GROUP(19, e1, e0, m3, m0, m2, m1, 3);

        e0 = _mm_sha1nexte_epu32(e0, eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }
#undef SHA1_GROUP

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

[[SHA_TARGET]] void Sha256BlocksShaNi(uint32_t state[8], const uint8_t* data, size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xb1);
    __m128i s1 =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1b);
    __m128i s0 = _mm_alignr_epi8(tmp, s1, 8); // ABEF
    s1 = _mm_blend_epi16(s1, tmp, 0xf0);      // CDGH
    const auto* k = reinterpret_cast<const __m128i*>(kSha256K);
    __m128i m0, m1, m2, m3, msg;

// One group of four rounds, g = 0..15, message words of group g in mCur = m[g % 4].
#define SHA256_GROUP(g, mCur, mNext, mPrev)                                                        \
    msg = _mm_add_epi32(mCur, _mm_load_si128(k + (g)));                                            \
    s1 = _mm_sha256rnds2_epu32(s1, s0, msg);                                                       \
    if ((g) >= 3 && (g) <= 14)                                                                     \
        mNext = _mm_sha256msg2_epu32(_mm_add_epi32(mNext, _mm_alignr_epi8(mCur, mPrev, 4)), mCur); \
    msg = _mm_shuffle_epi32(msg, 0x0e);                                                            \
    s0 = _mm_sha256rnds2_epu32(s0, s1, msg);                                                       \
    if ((g) >= 1 && (g) <= 12)                                                                     \
    mPrev = _mm_sha256msg1_epu32(mPrev, mCur)

    for (; blocks != 0; --blocks, data += 64) {
        const __m128i s0Saved = s0;
        const __m128i s1Saved = s1;
        const auto* in = reinterpret_cast<const __m128i*>(data);
        m0 = _mm_shuffle_epi8(_mm_loadu_si128(in + 0), byteSwap);
        m1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byteSwap);
        m2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byteSwap);
        m3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byteSwap);

        SHA256_GROUP(0, m0, m1, m3);
        SHA256_GROUP(1, m1, m2, m0);
        SHA256_GROUP(2, m2, m3, m1);
        SHA256_GROUP(3, m3, m0, m2);
        SHA256_GROUP(4, m0, m1, m3);
        SHA256_GROUP(5, m1, m2, m0);
        SHA256_GROUP(6, m2, m3, m1);
        SHA256_GROUP(7, m3, m0, m2);
        SHA256_GROUP(8, m0, m1, m3);
        SHA256_GROUP(9, m1, m2, m0);
        SHA256_GROUP(10, m2, m3, m1);
        SHA256_GROUP(11, m3, m0, m2);
        SHA256_GROUP(12, m0, m1, m3);
        SHA256_GROUP(13, m1, m2, m0);
        SHA256_GROUP(14, m2, m3, m1);
        SHA256_GROUP(15, m3, m0, m2);

        s0 = _mm_add_epi32(s0, s0Saved);
        s1 = _mm_add_epi32(s1, s1Saved);
    }
#undef SHA256_GROUP

    tmp = _mm_shuffle_epi32(s0, 0x1b);   // FEBA
    s1 = _mm_shuffle_epi32(s1, 0xb1);    // DCHG
    s0 = _mm_blend_epi16(tmp, s1, 0xf0); // DCBA
    s1 = _mm_alignr_epi8(s1, tmp, 8);    // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), s1);
}

#undef SHA_TARGET

#endif // DARIRUDIZI_X86

} // namespace

void Sha1Blocks(uint32_t state[5], const uint8_t* data, size_t blocks) {
#ifdef DARIRUDIZI_X86
    if (UsableCpuFeatures().shaNi)
        return Sha1BlocksShaNi(state, data, blocks);
#endif
    Sha1BlocksPortable(state, data, blocks);
}

void Sha256Blocks(uint32_t state[8], const uint8_t* data, size_t blocks) {
#ifdef DARIRUDIZI_X86
    if (UsableCpuFeatures().shaNi)
        return Sha256BlocksShaNi(state, data, blocks);
#endif
    Sha256BlocksPortable(state, data, blocks);
}

void Sha512Blocks(uint64_t state[8], const uint8_t* data, size_t blocks) {
#ifdef DARIRUDIZI_X86
    const CpuFeatures cpu = UsableCpuFeatures();
    if (cpu.avx512vl && cpu.bmi2) {
        // A last few blocks are not worth a vector schedule for four.
        Sha512BlockQuadsAvx512(state, data, blocks / 4);
        const size_t done = blocks / 4 * 4;
        return Sha512BlocksBmi2(state, data + 128 * done, blocks - done);
    }
    if (cpu.bmi2)
        return Sha512BlocksBmi2(state, data, blocks);
#endif
    Sha512BlocksPortable(state, data, blocks);
}

} // namespace crypto
