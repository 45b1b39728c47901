/*
 * Checks that text encrypted into a string has the expected block layout and reads back exactly.
 * The first test pins sizes and edge inputs under one fixed key; the second sends 3000 generated
 * paths through a round trip, each under its own key. Both use the same vector and end ordinary
 * texts with a newline, which decryption does not return.
 */
#include "crypto/EncryptedString.h"

#include "crypto/StoreTestSupport.h"

#include <gtest/gtest.h>
#include <random>

using namespace crypto;

namespace {
const FileKey kKey = storetest::KeyFrom(31);
const Iv kIv = RecentListValue();
} // namespace

TEST(EncryptedString, BlockCountsAndTheStoredForm) {
    // A text of n characters takes floor(n/16) + 1 blocks: 8 characters give 16 bytes, 16 give 32
    // and 21 give 32.
    EXPECT_EQ(EncryptString("1234567\n", kKey, kIv).size(), 16u);
    const std::string sixteen = EncryptString("123456789012345\n", kKey, kIv);
    ASSERT_EQ(sixteen.size(), 32u);
    EXPECT_EQ(sixteen.substr(0, 16), sixteen.substr(16));
    EXPECT_EQ(EncryptString(std::string(20, 'x') + "\n", kKey, kIv).size(), 32u);

    EXPECT_EQ(DecryptString(EncryptString("1234567\n", kKey, kIv), kKey, kIv), "1234567");
    EXPECT_EQ(DecryptString(sixteen, kKey, kIv), "123456789012345");
    // Characters behind the last whole block are ignored.
    const std::string stored = EncryptString(std::string(20, 'x') + "\n", kKey, kIv);
    EXPECT_EQ(DecryptString(stored + "12345678", kKey, kIv), std::string(20, 'x'));
    EXPECT_EQ(DecryptString("short", kKey, kIv), "");

    // The empty text is one block, the encryption of 16 zero bytes; it reads back as the
    // vector's characters.
    const std::string empty = EncryptString("", kKey, kIv);
    ASSERT_EQ(empty.size(), 16u);
    EXPECT_EQ(DecryptString(empty, kKey, kIv),
              std::string(reinterpret_cast<const char*>(kIv.data()), 16));
}

TEST(EncryptedString, AnyPathRoundTripsWhateverItsCipherBytes) {
    std::mt19937_64 random(5);
    int ambiguous = 0;
    for (int i = 0; i < 3000; ++i) {
        const FileKey key = storetest::KeyFrom(random());
        std::string path = "/home/j\xC3\xBCrgen/db%" + std::to_string(i);
        // Adds at most 59 characters from 32 to 126, so the path itself never holds a newline or a
        // 0x7F.
        for (size_t n = random() % 60; n > 0; --n)
            path.push_back(static_cast<char>(32 + random() % 95));
        const std::string stored = EncryptString(path + "\n", key, kIv);
        ASSERT_EQ(stored.find('\0'), std::string::npos);
        ASSERT_EQ(DecryptString(stored, key, kIv), path) << i;

        if (stored.find('\x7F') != std::string::npos)
            ++ambiguous; // a stored 0x7F: a cipher byte 0x00 or 0x7F
    }
    // Without enough such cases the round trips would say little about telling the two bytes
    // apart.
    EXPECT_GT(ambiguous, 100);
}
