/*
 * Checks digests against fixed hex text: the SHA types through CShadigest, and MD5 through
 * DigestBuffer, which takes its whole input in one call. A CShadigest needs Init with a type
 * first, then its input in Update calls of whatever size, then Final for the hex text. The tests
 * feed the same message whole and in pieces, because the split must not change the result. The
 * last two tests cover types that Init refuses and the form of the hex text.
 */
#include "crypto/CShadigest.h"
#include "crypto/FileDigest.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

using namespace crypto;

// With piece 0 the message goes in as one Update, even when it is empty. Otherwise it goes in
// steps of piece bytes, the last one cut to what remains: "abc" with piece 7 is one call of 3
// bytes. An empty message fed in pieces gets no Update at all, so Final directly after Init is
// covered too.
std::string Sha(SHA_TYPE type, const std::string& message, size_t piece = 0) {
    CShadigest sha;
    sha.Init(type);
    if (piece == 0) {
        sha.Update(message.data(), message.size());
    } else {
        for (size_t at = 0; at < message.size(); at += piece)
            sha.Update(message.data() + at, std::min(piece, message.size() - at));
    }
    return sha.Final();
}

// 56 bytes, or 448 bits. The padding byte and 8-byte length no longer fit beside them in a 64-byte
// block (56 + 9 = 65), so the padding runs into a second block.
const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes, or 896 bits: the same edge for the 128-byte blocks of SHA-384 and SHA-512, whose
// length field takes 16 bytes (112 + 17 = 129).
const std::string k896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
    "klmnopqrlmnopqrsmnopqrstnopqrstu";

struct ShaCase {
    SHA_TYPE type;
    std::string message;
    const char* digest;
};

TEST(ShaDigestTest, Fips180VectorsWholeAndInPiecesOf64And7) {
    // Exactly 15625 blocks of 64 bytes, so there the padding gets a block to itself; with 128-byte
    // blocks, 64 bytes are left over for the last one.
    const std::string million(1000000, 'a');
    const ShaCase cases[] = {
        {kSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {kSha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {kSha1, k448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {kSha1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {kSha224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {kSha224, "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
        {kSha224, k448, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
        {kSha224, million, "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"},
        {kSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {kSha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {kSha256, k448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {kSha256, million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {kSha384, "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baec"
         "a134c825a7"},
        {kSha384, "",
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2"
         "f14898b95b"},
        {kSha384, k896,
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9"
         "fa91746039"},
        {kSha384, million,
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97dd"
         "d87f3d8985"},
        {kSha512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c"
         "23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {kSha512, "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318"
         "d2877eec2f63b931bd47417a81a538327af927da3e"},
        {kSha512, k896,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99"
         "dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {kSha512, million,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb043"
         "2ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " length " << c.message.size());
        EXPECT_EQ(Sha(c.type, c.message), c.digest);
        EXPECT_EQ(Sha(c.type, c.message, 64), c.digest);
        // Seven divides neither block size, so pieces straddle block ends: nine of them make 63
        // bytes, and the tenth puts one byte in the first 64-byte block and six in the next.
        EXPECT_EQ(Sha(c.type, c.message, 7), c.digest);
    }
}

// Every length from 0 to 299 bytes crosses each padding boundary of both block sizes (55/56,
// 63/64, 111/112, 119, 127/128, ...). The hex digests of all of them, fed in 7-byte pieces, are
// chained into one digest whose expected value comes from an independent implementation.
TEST(ShaDigestTest, EveryLengthAcrossBlockBoundaries) {
    struct Chain {
        DigestAlgorithm algorithm;
        SHA_TYPE type;
        const char* expected;
    } chains[] = {
        {DigestAlgorithm::Md5, 0, "e6288d4b35cd9401d3f9d3fa2fdb3c93"},
        {DigestAlgorithm::Sha1, kSha1, "17c19251991f6d35db8bfc3ddb0f1033ad360dd5"},
        {DigestAlgorithm::Sha256, kSha224,
         "6201827e1bb8daf674b1d2ccb57ae52cc6a9981d8f4d8056339e823c"},
        {DigestAlgorithm::Sha256, kSha256,
         "e17afeda906b64ef8d08dcadb0a2b1de3d67d18d498260bf6acdef417fec6501"},
        {DigestAlgorithm::Sha512, kSha384,
         "5f956f77f073978afb59c63ead0e66916ada7b7dfcb7b81fc00e4fbb207eafd43aa4165bda85778c8e19e8"
         "f5b59b8148"},
        {DigestAlgorithm::Sha512, kSha512,
         "59a9a2c27917f2aecb771007214f28d92d29e8f8edbc5a7093f0d0b903d46073db7e230511353290430f06"
         "9376aedbed0dd8284fcc9f8fc552daf3f22a504ac6"},
    };
    for (const auto& chain : chains) {
        SCOPED_TRACE(chain.expected);
        std::string all;
        for (int n = 0; n < 300; ++n) {
            // The bytes depend on both position and length, so a longer message is not just a
            // shorter one extended: n = 2 gives 17 and 48, while n = 3 starts with 24.
            std::string message;
            for (int i = 0; i < n; ++i)
                message += char((i * 31 + n * 7 + 3) & 0xff);
            // Type 0 stands for MD5 in this table. It must not reach Sha, because Init throws on
            // it.
            if (chain.type == 0) {
                const std::string whole = DigestBuffer(chain.algorithm, message.data(), n);
                all += whole;
            } else {
                const std::string whole = Sha(chain.type, message);
                // Stops at the first length where pieces and whole differ, and names it; the
                // chained total alone could not tell which length went wrong.
                ASSERT_EQ(Sha(chain.type, message, 7), whole) << n;
                all += whole;
            }
        }
        // The 300 hex texts are joined with nothing between them, so the MD5 chain digests 300 *
        // 32 = 9600 characters. One wrong digest among them changes the total.
        const std::string total = chain.type == 0
                                      ? DigestBuffer(chain.algorithm, all.data(), all.size())
                                      : Sha(chain.type, all);
        EXPECT_EQ(total, chain.expected);
    }
}

TEST(ShaErrorsTest, InvalidTypesThrowTheirText) {
    CShadigest sha;
    // The values just outside the valid range, which runs from 1 (kSha1) to 5 (kSha512).
    for (SHA_TYPE bad : {0u, 6u}) {
        try {
            sha.Init(bad);
            FAIL() << "no exception for type " << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid SHA_TYPE type!");
        }
    }
    // The bad type stays stored, so feeding and finishing fail the same way.
    EXPECT_THROW(sha.Update("x", 1), std::runtime_error);
    // The same object is used after the loop, so it still holds 6, the last type refused.
    EXPECT_THROW(sha.Final(), std::runtime_error);
}

TEST(ShaErrorsTest, HexTextLengthAndAlphabetPerType) {
    // Two hex digits for each digest byte, in the order of the type values: type - 1 is the index,
    // so kSha1 finds 40 for its 20 bytes.
    const size_t digits[] = {40, 56, 64, 96, 128};
    for (SHA_TYPE type = kSha1; type <= kSha512; ++type) {
        CShadigest sha;
        sha.Init(type);
        sha.Update("The quick brown fox", 19);
        const std::string& hex = sha.Final();
        EXPECT_TRUE(sha.finished());
        EXPECT_EQ(hex.size(), digits[type - 1]);
        EXPECT_EQ(std::string(sha.hexText()), hex);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

} // namespace
