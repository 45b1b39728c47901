/*
 * Checks the MD5 code against known digests and against itself: one call over a whole message must
 * agree with the sequence of init, updates and final. It also pins what the context holds after
 * the final step, the hexadecimal form, and the text variant, which departs from plain MD5 for
 * long input.
 */
#include "crypto/Md5.h"

#include "HexBytes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace crypto;
using cryptotest::ToHex;

// The piece size must not be zero, or the loop would not advance. An empty message makes no update
// call at all.
std::string Md5InPieces(const std::string& message, size_t piece) {
    MD5_CTX context;
    MD5Init(&context);
    for (size_t at = 0; at < message.size(); at += piece)
        MD5Update(&context, message.data() + at, std::min(piece, message.size() - at));
    return ToHex(MD5Final(&context), 16);
}

struct Md5Case {
    std::string message;
    const char* digest;
};

TEST(Md5Test, Rfc1321SuiteWholeAndInPiecesOf64And7) {
    const Md5Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 80));
        EXPECT_EQ(MD5Hex(MD5OfBytes(c.message.data(), c.message.size())), c.digest);
        // Pieces of 64 end on block edges; with 7, nine pieces fill 63 bytes and the tenth crosses
        // into the next block.
        EXPECT_EQ(Md5InPieces(c.message, 64), c.digest);
        EXPECT_EQ(Md5InPieces(c.message, 7), c.digest);
    }
}

TEST(Md5Test, FinalLeavesDigestInStateZeroBufferAndByteCount) {
    MD5_CTX context;
    MD5Init(&context);
    // Filled after the init, so that the zeros found below are the work of the later calls; 70
    // bytes are one full block and 6 more.
    std::memset(context.buffer, 0xAB, sizeof context.buffer);
    const std::string text(70, 'x');
    MD5Update(&context, text.data(), text.size());
    const uint8_t* digest = MD5Final(&context);

    EXPECT_EQ(ToHex(digest, 16), MD5Hex(MD5OfBytes(text.data(), text.size())));
    EXPECT_EQ(0, std::memcmp(digest, context.state, 16));
    for (uint8_t b : context.buffer)
        ASSERT_EQ(b, 0);
    // The count is in bytes, not bits (560), and does not include the padding.
    EXPECT_EQ(context.count[0], 70u);
    EXPECT_EQ(context.count[1], 0u);
}

// The text rule: the first 64 characters are fed floor(n/64) times, then the tail from 64*K.
TEST(Md5Test, TextFeedingRule) {
    // The pattern repeats after 90 characters, not 64, so feeding the first block twice differs
    // from feeding the real second one.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += char('!' + (i * 7) % 90);
    const std::string first64 = text.substr(0, 64);
    auto ordinary = [](const std::string& bytes) {
        return MD5Hex(MD5OfBytes(bytes.data(), bytes.size()));
    };
    struct Case {
        size_t length;
        std::string fedBytes;
    } cases[] = {
        {0, ""},
        {63, text.substr(0, 63)},
        {64, text.substr(0, 64)},
        {100, text.substr(0, 100)},
        {127, text.substr(0, 127)},
        {128, first64 + first64},
        {130, first64 + first64 + text.substr(128, 2)},
        {200, first64 + first64 + first64 + text.substr(192, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(MD5Hex(MD5OfText(std::string_view(text).substr(0, c.length))),
                  ordinary(c.fedBytes));
    }
    // From 128 characters on the middle of the text never reaches the digest.
    std::string altered = text.substr(0, 130);
    // The character here was 'g' (33 + 700 mod 90 = 103), so the two texts do differ.
    altered[100] = '#';
    EXPECT_EQ(MD5OfText(altered), MD5OfText(text.substr(0, 130)));
}

TEST(Md5Test, HexIsLowerCaseAndTwoCharactersPerByte) {
    Md5Digest digest;
    // The first value, 0x0A, needs a leading zero; the last, 265, wraps to 0x09.
    for (size_t i = 0; i < digest.size(); ++i)
        digest[i] = uint8_t(i * 17 + 0x0A);
    EXPECT_EQ(MD5Hex(digest), "0a1b2c3d4e5f708192a3b4c5d6e7f809");
}

} // namespace
