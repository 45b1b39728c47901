#include "crypto/FileKey.h"

#include "crypto/Md5.h"

#include <cstring>
#include <gtest/gtest.h>
// The library's plain MD5 context takes a chaining value of the test's own (deprecated for that).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>
#include <string>
#include <vector>

namespace {

using namespace crypto;

// The key as its derivation is described, computed from the library's raw compression function: D1
// is the ordinary MD5 of the fed bytes; D2 compresses, from D1 as chaining value, a block holding
// zeros at 0..(L mod 64)-1, then D1, then the standard padding for a total length of L + 16 bytes.
FileKey IndependentKey(const std::string& fedBytes) {
    const size_t length = fedBytes.size();
    const Md5Digest d1 = MD5OfBytes(fedBytes.data(), length);
    std::vector<uint8_t> tail(length % 64, 0);
    tail.insert(tail.end(), d1.begin(), d1.end());
    tail.push_back(0x80);
    while (tail.size() % 64 != 56)
        tail.push_back(0);
    const uint64_t bits = uint64_t(length + 16) * 8;
    for (int i = 0; i < 8; ++i)
        tail.push_back(uint8_t(bits >> (8 * i)));
    uint32_t state[4];
    std::memcpy(state, d1.data(), 16);
    ::MD5_CTX compression{};
    compression.A = state[0];
    compression.B = state[1];
    compression.C = state[2];
    compression.D = state[3];
    for (size_t at = 0; at < tail.size(); at += 64)
        MD5_Transform(&compression, tail.data() + at);
    const uint32_t d2[4] = {compression.A, compression.B, compression.C, compression.D};

    FileKey key;
    std::memcpy(key.data(), d1.data(), 16);
    std::memcpy(key.data() + 16, d2, 16);
    return key;
}

std::string Password(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += char('0' + (i * 13 + 5) % 75);
    return text;
}

TEST(FileKeyTest, KeyMatchesTheDescribedComputation) {
    // 0: the empty password; 39/40: one or two compressions for D2; 48: D1 ends at the block's
    // end; 49: D1 runs into the next block; 64..127: still the ordinary MD5 of the password.
    for (size_t length : {0u, 1u, 16u, 39u, 40u, 47u, 48u, 49u, 63u, 64u, 100u, 127u}) {
        SCOPED_TRACE(length);
        const std::string password = Password(length);
        EXPECT_EQ(DeriveFileKey(password), IndependentKey(password));
    }
}

TEST(FileKeyTest, LongPasswordsRepeatTheirFirst64Characters) {
    const std::string p128 = Password(128);
    const std::string first64 = p128.substr(0, 64);
    EXPECT_EQ(DeriveFileKey(p128), DeriveFileKey(first64 + first64));
    EXPECT_EQ(DeriveFileKey(p128), IndependentKey(first64 + first64));

    const std::string p150 = Password(150);
    EXPECT_EQ(DeriveFileKey(p150), IndependentKey(first64 + first64 + p150.substr(128)));
}

// Every stored file of every installation depends on these texts: they are pinned word for word,
// so a change of one character, even one that keeps the length, fails here.
TEST(FileKeyTest, FixedTextsAreTheSystemsOwn) {
    EXPECT_EQ(kIndexIvText, "DarirudiziIndx");
    EXPECT_EQ(kScheduleIvText, "DarirudiziSchedule");
    EXPECT_EQ(kLogIvText, "DrzLogIv");
    EXPECT_EQ(kRecentListIvText, "DarirudiziMRU");
}

// The 16 bytes written as 32 hexadecimal digits.
Iv IvFromHex(std::string_view hex) {
    Iv iv{};
    for (size_t i = 0; i < iv.size(); ++i)
        iv[i] = static_cast<uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    return iv;
}

Iv HexFormOf(const std::string& fedBytes) {
    const std::string hex = MD5Hex(MD5OfBytes(fedBytes.data(), fedBytes.size()));
    Iv iv;
    std::memcpy(iv.data(), hex.data(), 8);
    std::memcpy(iv.data() + 8, hex.data(), 8);
    return iv;
}

TEST(FileKeyTest, VectorsInRawAndHexForm) {
    // Known answers: the vectors of the fixed texts, and the two forms of a path's vector.
    EXPECT_EQ(IndexIv(), IvFromHex("3acd980b01ffaa223acd980b01ffaa22"));
    EXPECT_EQ(ScheduleIv(), IvFromHex("a98ce47bec115748a98ce47bec115748"));
    EXPECT_EQ(LogIv(), IvFromHex("b8d0ccc743995b0bb8d0ccc743995b0b"));
    EXPECT_EQ(RecentListValue(), IvFromHex("63346538363266646334653836326664")); // "c4e862fd" twice

    const std::string database = "/srv/data/Databases/Daily check.fcd";
    const Iv hexIv = DatabaseIv(database);
    EXPECT_EQ(hexIv, IvFromHex("64343262613064616434326261306461")); // "d42ba0da" twice
    EXPECT_EQ(hexIv, HexFormOf(database));
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NE(std::string("0123456789abcdef").find(char(hexIv[i])), std::string::npos);
    EXPECT_EQ(0, std::memcmp(hexIv.data(), hexIv.data() + 8, 8));

    const std::string backupIndex = "/srv/darirudizi/Backup Files/Backup Index 42";
    EXPECT_EQ(BackupIv(backupIndex), IvFromHex("adfadfb25b93743fadfadfb25b93743f"));
    // The path is taken exactly: one character's difference gives another vector.
    EXPECT_NE(DatabaseIv(database), DatabaseIv("/srv/data/Databases/daily check.fcd"));
}

TEST(FileKeyTest, LongPathsFollowTheTextRule) {
    std::string path130 = "/";
    while (path130.size() < 130)
        path130 += char('a' + path130.size() % 26);
    const std::string first64 = path130.substr(0, 64);
    EXPECT_EQ(DatabaseIv(path130), HexFormOf(first64 + first64 + path130.substr(128)));

    // Two 128-character "Backup Index" paths that differ only in their last 64 characters (the
    // backup number among them) share a vector.
    const std::string folder = "/" + std::string(62, 'f') + "/";
    std::string a = folder + "Backup Index 1", b = folder + "Backup Index 7";
    a += std::string(128 - a.size(), 'x');
    b += std::string(128 - b.size(), 'y');
    ASSERT_EQ(a.size(), 128u);
    EXPECT_EQ(BackupIv(a), BackupIv(b));
    EXPECT_NE(BackupIv(a.substr(0, 127)), BackupIv(b.substr(0, 127)));
}

} // namespace
