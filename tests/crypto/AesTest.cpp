/*
 * Checks the AES cipher class against published vectors, against chaining done by hand, and for
 * the way its setup call reports errors. Each test sets up a cipher object with Init for one
 * direction and then runs blocks through it, so encrypting and decrypting use two objects. CBC
 * calls take their running vector from a 16-byte buffer of the caller's and leave the last
 * ciphertext block in it, which lets a long message be processed in several calls. The setup tests
 * pin the order in which arguments are checked and what a failed Init leaves behind.
 */
#include "HexBytes.h"
#include "crypto/CAescipher.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using namespace crypto;
using cryptotest::FromHex;
using cryptotest::ToHex;

struct Fips197Case {
    uint32_t keyLengthCode;
    const char* key;
    const char* cipher;
};

TEST(AesTest, Fips197ExamplesBothDirections) {
    const Fips197Case cases[] = {
        {CAescipher::kKey128, "000102030405060708090a0b0c0d0e0f",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {CAescipher::kKey192, "000102030405060708090a0b0c0d0e0f1011121314151617",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {CAescipher::kKey256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    const auto plain = FromHex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto key = FromHex(c.key);
        CAescipher encrypt, decrypt;
        // ASSERT rather than EXPECT, because the block calls below need an object whose Init
        // succeeded.
        ASSERT_EQ(
            encrypt.Init(CAescipher::kModeEcb, CAescipher::kEncrypt, key.data(), c.keyLengthCode),
            0);
        ASSERT_EQ(
            decrypt.Init(CAescipher::kModeEcb, CAescipher::kDecrypt, key.data(), c.keyLengthCode),
            0);
        // The length code counts steps of 64 key bits above 128, and each step adds two rounds:
        // codes 0, 1 and 2 give 10, 12 and 14.
        EXPECT_EQ(encrypt.rounds(), 10 + 2 * c.keyLengthCode);
        uint8_t out[16], back[16];
        encrypt.EncryptBlock(plain.data(), out);
        EXPECT_EQ(ToHex(out, 16), c.cipher);
        decrypt.DecryptBlock(out, back);
        EXPECT_EQ(ToHex(back, 16), ToHex(plain.data(), 16));
        // In place.
        std::memcpy(back, plain.data(), 16);
        encrypt.EncryptBlock(back, back);
        EXPECT_EQ(ToHex(back, 16), c.cipher);
    }
}

// NIST SP 800-38A F.2.5/F.2.6: CBC-AES256.
TEST(AesTest, CbcKnownAnswerBothDirections) {
    const auto key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const auto plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                               "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const std::string cipher = "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                               "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
    CAescipher encrypt, decrypt;
    // No vector is passed to Init here; the CBC calls get theirs through the chain buffer.
    encrypt.Init(0, CAescipher::kEncrypt, key.data(), CAescipher::kKey256);
    decrypt.Init(0, CAescipher::kDecrypt, key.data(), CAescipher::kKey256);

    std::vector<uint8_t> buffer = plain;
    uint8_t chain[16];
    std::memcpy(chain, iv.data(), 16);
    // The length is counted in blocks, not bytes: 4 blocks are the 64 bytes of the buffer.
    encrypt.EncryptCbc(buffer.data(), buffer.data(), 4, chain);
    EXPECT_EQ(ToHex(buffer.data(), buffer.size()), cipher);
    // The ciphertext is 128 hex digits, so the 32 from position 96 on are its last block, which
    // the next call would chain from.
    EXPECT_EQ(ToHex(chain, 16), cipher.substr(96));

    // Encrypting has moved the chain on to the last ciphertext block, so it has to be put back to
    // the starting vector before decrypting.
    std::memcpy(chain, iv.data(), 16);
    decrypt.DecryptCbc(buffer.data(), buffer.data(), 4, chain);
    EXPECT_EQ(buffer, plain);
    EXPECT_EQ(ToHex(chain, 16), cipher.substr(96));
}

// Whole-buffer chaining equals chaining single blocks by hand, for every count around the
// parallel width, and a buffer processed in two calls equals one call.
TEST(AesTest, CbcBuffersMatchBlockByBlockChaining) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    uint8_t key[32], iv[16];
    for (auto& b : key)
        b = uint8_t(random());
    for (auto& b : iv)
        b = uint8_t(random());
    CAescipher encrypt, decrypt;
    encrypt.Init(0, CAescipher::kEncrypt, key, CAescipher::kKey256);
    decrypt.Init(0, CAescipher::kDecrypt, key, CAescipher::kKey256);

    for (size_t blocks : {0u, 1u, 7u, 8u, 9u, 16u, 17u, 37u, 64u}) {
        SCOPED_TRACE(blocks);
        std::vector<uint8_t> plain(16 * blocks);
        for (auto& b : plain)
            b = uint8_t(random());

        std::vector<uint8_t> expected(plain.size());
        uint8_t previous[16];
        std::memcpy(previous, iv, 16);
        for (size_t i = 0; i < blocks; ++i) {
            uint8_t input[16];
            for (int j = 0; j < 16; ++j)
                input[j] = plain[16 * i + j] ^ previous[j];
            encrypt.EncryptBlock(input, &expected[16 * i]);
            std::memcpy(previous, &expected[16 * i], 16);
        }

        std::vector<uint8_t> cipher(plain.size());
        uint8_t chain[16];
        std::memcpy(chain, iv, 16);
        // The parts are uneven and may be empty: 37 blocks split into 12 and 25, 1 block into 0
        // and 1. An empty first call must leave the chain as it was.
        const size_t split = blocks / 3;
        encrypt.EncryptCbc(plain.data(), cipher.data(), split, chain);
        encrypt.EncryptCbc(plain.data() + 16 * split, cipher.data() + 16 * split, blocks - split,
                           chain);
        EXPECT_EQ(cipher, expected);

        std::vector<uint8_t> back = cipher;
        std::memcpy(chain, iv, 16);
        // Decrypting in place overwrites the ciphertext that the second call chains from, so that
        // call depends on the block saved in the chain.
        decrypt.DecryptCbc(back.data(), back.data(), split, chain);
        decrypt.DecryptCbc(back.data() + 16 * split, back.data() + 16 * split, blocks - split,
                           chain);
        EXPECT_EQ(back, plain);
    }
}

TEST(AesInitTest, ErrorCodesInOrderLeaveTheObjectNotReady) {
    const uint8_t key[32] = {};
    const uint8_t iv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Rows with several bad arguments pin the order of the checks: mode, direction, key length,
    // then the null key. For example {3, 2, nullptr, 3} is wrong in all four and must report the
    // mode, -1.
    struct Case {
        uint32_t mode, direction;
        const uint8_t* key;
        uint32_t keyLengthCode;
        int expected;
    } cases[] = {
        {3, 0, key, 2, -1},     {0, 2, key, 2, -2},     {0, 0, key, 3, -3},
        {0, 0, nullptr, 2, -4}, {3, 2, nullptr, 3, -1}, {0, 2, nullptr, 3, -2},
        {1, 1, nullptr, 3, -3},
    };
    for (const auto& c : cases) {
        CAescipher cipher;
        // State 1 means not ready and 0 means ready.
        EXPECT_EQ(cipher.state(), 1u);
        EXPECT_EQ(cipher.Init(c.mode, c.direction, c.key, c.keyLengthCode, iv), c.expected);
        EXPECT_EQ(cipher.state(), 1u);
    }
    // A good Init after a failed one makes the object ready.
    CAescipher cipher;
    EXPECT_EQ(cipher.Init(0, 0, nullptr, 2), -4);
    EXPECT_EQ(cipher.Init(2, 1, key, 2), 0);
    EXPECT_EQ(cipher.state(), 0u);
}

TEST(AesInitTest, VectorIsCopiedOrZeroedOnceDirectionPasses) {
    const uint8_t key[32] = {};
    const uint8_t iv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint8_t zero[16] = {};
    CAescipher cipher;
    ASSERT_EQ(cipher.Init(0, 0, key, 2, iv), 0);
    EXPECT_EQ(0, std::memcmp(cipher.iv(), iv, 16));
    // Leaving the vector out clears the one set before it, so a reused object does not carry an
    // old vector over.
    ASSERT_EQ(cipher.Init(0, 0, key, 2), 0);
    EXPECT_EQ(0, std::memcmp(cipher.iv(), zero, 16));
    // Copied before the key length test...
    EXPECT_EQ(cipher.Init(0, 0, key, 3, iv), -3);
    // The call before had zeroed the vector, so finding these bytes shows that the failing Init
    // stored them.
    EXPECT_EQ(0, std::memcmp(cipher.iv(), iv, 16));
    // ...but not before the direction test.
    EXPECT_EQ(cipher.Init(0, 2, key, 2), -2);
    // This Init had no vector and would have zeroed the stored one had it got past the direction
    // check.
    EXPECT_EQ(0, std::memcmp(cipher.iv(), iv, 16));
}

} // namespace
