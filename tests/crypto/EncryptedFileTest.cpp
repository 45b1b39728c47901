#include "crypto/EncryptedFile.h"

#include "crypto/PlainCopy.h"
#include "crypto/StorePaths.h"
#include "crypto/StoreTestSupport.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace crypto;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const FileKey kKey = storetest::KeyFrom(1);
const Iv kHexIv = DatabaseIv("/data/sales.db"); // only '0'-'9' and 'a'-'f'

std::string RandomText(std::mt19937_64& random) {
    std::string text;
    const int lines = static_cast<int>(random() % 12);
    for (int i = 0; i < lines; ++i) {
        const bool lastLine = i + 1 == lines;
        // Records are never empty lines at the end of a file; inner lines may be.
        const size_t length = random() % 40 + (lastLine ? 1 : 0);
        for (size_t j = 0; j < length; ++j)
            text.push_back(static_cast<char>(32 + random() % 95));
        if (random() % 3 == 0)
            text.push_back('\x7F');
        text += random() % 2 ? "\r\n" : "\n";
    }
    return text;
}

bool Exists(const std::string& path) {
    return platform::TryStat(path).has_value();
}

// The vector with the given bytes at offset: a one-block text holding those bytes there has them
// repeat its tail (zeros in the cipher input).
Iv IvWith(std::string_view bytes, size_t offset) {
    Iv iv = kHexIv;
    std::memcpy(iv.data() + offset, bytes.data(), bytes.size());
    return iv;
}

// A first block whose cipher input makes "\r\n" at offset..offset+1 of the second block repeat
// that input, so the second block's data seems to end before its line end.
std::string FirstBlockWhoseTailMeetsCrLf(size_t offset) {
    CAescipher aes;
    aes.Init(CAescipher::kModeEcb, CAescipher::kEncrypt, kKey.data(), CAescipher::kKey256);
    for (uint32_t n = 0;; ++n) {
        std::string block = "first block ";
        for (int i = 0; i < 4; ++i)
            block.push_back(static_cast<char>('a' + (n >> (i * 5)) % 32));
        uint8_t raw[16], cipher[16];
        for (size_t j = 0; j < 16; ++j)
            raw[j] = static_cast<uint8_t>(block[j]) ^ kHexIv[j];
        aes.EncryptBlock(raw, cipher);
        if ((cipher[offset] ^ raw[offset]) == '\r' &&
            (cipher[offset + 1] ^ raw[offset + 1]) == '\n')
            return block;
    }
}

StoreCall Quiet(MissingInput missing = MissingInput::Throw) {
    return StoreCall{missing, {}, nullptr, nullptr};
}

} // namespace

TEST(EncryptedFile, RandomTextsComeBackByteForByteUnderTheTextRules) {
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 10000; ++i) {
        const FileKey key = storetest::KeyFrom(random());
        const Iv iv = storetest::IvFrom(random());
        const std::string text = RandomText(random);
        const std::string cipher = EncryptBytes(text, key, iv);
        ASSERT_EQ(cipher.size(), (text.size() + 15) / 16 * 16);
        ASSERT_EQ(DecryptBytes(cipher, key, iv, EndRule::LineEnd), text) << "file " << i;
        const std::string trimmed = text.empty() ? text : text.substr(0, text.size() - 1);
        ASSERT_EQ(DecryptBytes(cipher, key, iv, EndRule::Trimmed), trimmed) << "file " << i;
    }
}

TEST(EncryptedFile, RandomBinarySegmentsComeBackUnderTheByteCountRule) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 10000; ++i) {
        const FileKey key = storetest::KeyFrom(random());
        const Iv iv = storetest::IvFrom(random());
        const std::string data = testsupport::RandomBytes(random() % 300, random());
        const std::string cipher = EncryptBytes(data, key, iv);
        ASSERT_EQ(DecryptBytes(cipher, key, iv, EndRule::ByteCount, data.size()), data);
    }
}

// Decrypted in pieces on several threads, read piece by piece or in memory, a text comes back as
// the one decryption gives it: every piece chained on the cipher block before it, the final block
// cut by its tail.
TEST(EncryptedFile, PiecesDecryptedAtOnceGiveTheWholeDecryption) {
    std::mt19937_64 random(20261217);
    for (const size_t plain : {0, 5, 16, 31, 32, 33, 100, 4095, 4096, 70000}) {
        std::string text = testsupport::RandomBytes(plain, random());
        if (!text.empty())
            text.back() = '\n';
        const std::string cipher = EncryptBytes(text, kKey, kHexIv);
        for (const size_t pieceBytes : {16, 48, 4096}) {
            SCOPED_TRACE(std::to_string(plain) + " bytes in pieces of " +
                         std::to_string(pieceBytes));
            for (const bool reading : {false, true}) {
                std::string data = reading ? std::string(cipher.size(), '\0') : cipher;
                const CipherReader read = [&](uint64_t offset, uint8_t* out, size_t size) {
                    ASSERT_LE(offset + size, cipher.size());
                    std::memcpy(out, cipher.data() + offset, size);
                };
                const uint64_t length = DecryptInPieces(
                    reinterpret_cast<uint8_t*>(data.data()), data.size() / 16, kKey, kHexIv,
                    EndRule::LineEnd, reading ? read : CipherReader{}, {3, pieceBytes});
                EXPECT_EQ(data.substr(0, length), text);
            }
        }
    }
}

TEST(EncryptedFile, SizesAndTheOneBlockLayout) {
    for (const auto& [plain, stored] :
         std::vector<std::pair<size_t, size_t>>{{0, 0}, {16, 16}, {17, 32}, {32, 32}})
        EXPECT_EQ(EncryptBytes(std::string(plain, 'x'), kKey, kHexIv).size(), stored);

    // "abc": the cipher input is the bytes XOR the vector, then 13 zero bytes.
    const std::string cipher = EncryptBytes("abc", kKey, kHexIv);
    CAescipher aes;
    aes.Init(CAescipher::kModeEcb, CAescipher::kDecrypt, kKey.data(), CAescipher::kKey256);
    uint8_t raw[16];
    aes.DecryptBlock(reinterpret_cast<const uint8_t*>(cipher.data()), raw);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(raw[j], static_cast<uint8_t>("abc"[j] ^ kHexIv[j]));
    for (int j = 3; j < 16; ++j)
        EXPECT_EQ(raw[j], 0);
    for (const EndRule rule : {EndRule::LineEnd, EndRule::Trimmed})
        EXPECT_EQ(DecryptBytes(cipher, kKey, kHexIv, rule), "abc");
}

TEST(EncryptedFile, EndRulesKeepTheDataAndOnlyTheData) {
    Iv zeroInRaw = kHexIv;
    zeroInRaw[0] = 'a'; // the first data byte then gives a zero in the cipher input
    const std::string head(16, 'h');
    const std::string first = FirstBlockWhoseTailMeetsCrLf(4);
    struct Case {
        std::string plain;
        Iv iv;
        std::string lineEnd;
        std::string trimmed;
    };
    const std::vector<Case> cases = {
        // Two line ends in the final block: both kept; trimming drops only the last LF.
        {head + "ab\r\ncd\r\n", kHexIv, head + "ab\r\ncd\r\n", head + "ab\r\ncd\r"},
        {head + "x\r\ny\n", kHexIv, head + "x\r\ny\n", head + "x\r\ny"},
        {head + "a\nb\n", kHexIv, head + "a\nb\n", head + "a\nb"},
        // A whole final block ending with CR LF.
        {head + std::string(14, 'z') + "\r\n", kHexIv, head + std::string(14, 'z') + "\r\n",
         head + std::string(14, 'z') + "\r"},
        // One block whose first data byte equals the vector's: nothing is cut early.
        {"abc\n", zeroInRaw, "abc\n", "abc"},
        {"a\n", zeroInRaw, "a\n", "a"},
        // A text without a final line end comes back as it is.
        {head + "no end", kHexIv, head + "no end", head + "no end"},
        // The last data bytes, a line end, repeat the tail by chance: they are data all the same.
        {"abc\n", IvWith("\n", 3), "abc\n", "abc"},
        {"ab\r\n", IvWith("\r\n", 2), "ab\r\n", "ab\r"},
        {std::string(14, 'z') + "\r\n", IvWith("\r\n", 14), std::string(14, 'z') + "\r\n",
         std::string(14, 'z') + "\r"},
        {first + "line\r\n", kHexIv, first + "line\r\n", first + "line\r"},
        // So do the line end and the bytes before it.
        {"abc\n", IvWith("c\n", 2), "abc\n", "abc"},
        {"ab\x7f\n", IvWith("b\x7f\n", 1), "ab\x7f\n", "ab\x7f"},
        {"ab\r\n", IvWith("b\r\n", 1), "ab\r\n", "ab\r"},
        // The tail holds an LF right behind the data's line end: it is no data.
        {"ab\n", IvWith("\n", 3), "ab\n", "ab"},
    };
    for (const Case& c : cases) {
        const std::string cipher = EncryptBytes(c.plain, kKey, c.iv);
        EXPECT_EQ(DecryptBytes(cipher, kKey, c.iv, EndRule::LineEnd), c.lineEnd);
        EXPECT_EQ(DecryptBytes(cipher, kKey, c.iv, EndRule::Trimmed), c.trimmed);
    }
}

// A text whose last line is empty, its last LF repeating the tail by chance, is byte for byte the
// file of the same text with one line end less whose tail holds an LF there: no reader can tell
// the two apart, and the reader gives the one line end that every writer writes.
TEST(EncryptedFile, AnEmptyLastLineCanBeTheTailOfTheTextWithoutIt) {
    const Iv iv = IvWith("\n", 3);
    EXPECT_EQ(EncryptBytes("ab\n\n", kKey, iv), EncryptBytes("ab\n", kKey, iv));
    EXPECT_EQ(DecryptBytes(EncryptBytes("ab\n\n", kKey, iv), kKey, iv, EndRule::LineEnd), "ab\n");
}

TEST(EncryptedFile, FilesRoundTripAcrossBlockAndChunkBoundaries) {
    testsupport::TempDir dir;
    const std::string enc = dir.file("stored"), plain = dir.file("plain"), back = dir.file("back");
    for (const size_t size : {size_t{0}, size_t{15}, size_t{16}, size_t{1048575}, size_t{1048576},
                              size_t{1048577}, size_t{3 * 1048576 + 33}}) {
        const std::string data = testsupport::RandomBytes(size, size);
        WriteFile(plain, data);
        ASSERT_TRUE(EncryptFile(enc, plain, kKey, kHexIv, Quiet()));
        EXPECT_EQ(ReadFile(enc).size(), (size + 15) / 16 * 16);
        ASSERT_TRUE(DecryptBackupSegment(enc, back, kKey, kHexIv, size, Quiet()));
        EXPECT_EQ(ReadFile(back), data) << size;
        // Plain outputs are private new files.
        EXPECT_EQ(platform::Stat(back).mode & 0777, 0600u);
        ::unlink(back.c_str());
    }
}

TEST(EncryptedFile, OnlyAMissingInputGetsTheMessageAndAnEmptyCopy) {
    testsupport::TempDir dir;
    const std::string enc = dir.file("gone"), plain = dir.file("gone084261495k");
    testsupport::ScriptedPrompter prompter;

    EXPECT_FALSE(DecryptFile(enc, plain, kKey, kHexIv, CallFor(kComponentDecryptFile, &prompter)));
    ASSERT_EQ(prompter.texts(),
              std::vector<std::string>{"A required file does not exist!\n\nDarirudizi support "
                                       "reference code: CCDN"});
    EXPECT_EQ(prompter.shown()[0].icon, ui::Icon::Error);
    EXPECT_EQ(ReadFile(plain), "");
    ::unlink(plain.c_str());

    prompter.clear();
    EXPECT_FALSE(
        DecryptFile(enc, plain, kKey, kHexIv, CallFor(kDatabaseWorkDecryptFileWithKey, &prompter)));
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_EQ(ReadFile(plain), "");

    // A size that is not whole blocks is an error, not a copy to go on with.
    WriteFile(enc, std::string(20, 'q'));
    ::unlink(plain.c_str());
    EXPECT_THROW(DecryptFile(enc, plain, kKey, kHexIv, CallFor(kComponentDecryptFile, &prompter)),
                 platform::FileError);
    EXPECT_FALSE(Exists(plain));
    EXPECT_TRUE(prompter.shown().empty());

    // Missing plain input of an encryption: the list view returns, the others throw; the stored
    // file stays as it was either way.
    WriteFile(enc, std::string(32, 'e'));
    EXPECT_FALSE(EncryptFile(enc, dir.file("none"), kKey, kHexIv,
                             CallFor(kDatabaseWorkEncryptFile, &prompter)));
    EXPECT_THROW(
        EncryptFile(enc, dir.file("none"), kKey, kHexIv, CallFor(kSessionEncryptFile, &prompter)),
        platform::FileError);
    EXPECT_EQ(ReadFile(enc), std::string(32, 'e'));
}

// Every stored-file call answers a missing input by its own row; a message carries the row's
// reference code, word for word.
TEST(EncryptedFile, EachCallAnswersAMissingInputByItsRow) {
    struct Case {
        const StoreEntryPoint& entry;
        const char* message; // nullptr: no message
        bool throws;
    };
    const Case cases[] = {
        {kDatabaseWorkDecryptFile, "LVDN", false},
        {kDatabaseWorkDecryptFileWithKey, nullptr, false},
        {kComponentDecryptFile, "CCDN", false},
        {kComponentDecryptFileWithKey, "CCDNK", false},
        {kComponentDecryptDatabase, "CCD", false},
        {kDeleteDecryptFile, "MFRDN", false},
        {kScheduleDecryptFile, "MFRDNSC", false},
        {kTrimmedTextDecrypt, "MFRDN", false},
        {kTrimmedTextDecryptWithKey, "MFRDN", false},
        {kRestoreSegmentDecrypt, "MFRDNRST", false},
        {kStartupDecryptFile, nullptr, true},
        {kSessionEncryptFile, nullptr, true},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "no message");
        testsupport::ScriptedPrompter prompter;
        if (c.throws) {
            EXPECT_THROW(
                DecryptToMemory(dir.file("gone"), kKey, kHexIv, CallFor(c.entry, &prompter)),
                platform::FileError);
        } else {
            EXPECT_TRUE(DecryptToMemory(dir.file("gone"), kKey, kHexIv, CallFor(c.entry, &prompter))
                            .missing);
        }
        const std::vector<std::string> expected =
            c.message
                ? std::vector<std::string>{std::string("A required file does not exist!\n\n"
                                                       "Darirudizi support reference code: ") +
                                           c.message}
                : std::vector<std::string>{};
        EXPECT_EQ(prompter.texts(), expected);
    }
}

TEST(EncryptedFile, AnUnreadableInputIsAnErrorAndWritesNothing) {
    testsupport::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string enc = dir.file("secret");
    WriteFile(enc, EncryptBytes("line\n", kKey, kHexIv));
    ASSERT_EQ(::chmod(enc.c_str(), 0600), 0);
    const std::string outDir = dir.file("out");
    testsupport::MakeDirs(outDir);
    ASSERT_EQ(::chmod(outDir.c_str(), 0777), 0);
    const std::string plain = outDir + "/secret084261495k";

    // As root nothing is denied: the child drops to an unprivileged user first.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(10);
        testsupport::ScriptedPrompter prompter;
        int code = 0;
        try {
            DecryptFile(enc, plain, kKey, kHexIv, CallFor(kComponentDecryptFile, &prompter));
            code = 1;
        } catch (const platform::FileError& error) {
            code = error.cause() == platform::kCauseAccessDenied ? 0 : 2;
        }
        if (!prompter.shown().empty())
            code = 3;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(Exists(plain));
}

TEST(EncryptedFile, WorkingCopiesAreNeverWrittenThroughASymlink) {
    testsupport::TempDir dir;
    const std::string enc = dir.file("stored"), target = dir.file("elsewhere");
    WriteFile(enc, EncryptBytes("data\n", kKey, kHexIv));
    WriteFile(target, "keep");
    testsupport::MakeSymlink(target, dir.file("stored084261495k"));
    EXPECT_THROW(DecryptFile(enc, dir.file("stored084261495k"), kKey, kHexIv, Quiet()),
                 platform::FileError);
    EXPECT_EQ(ReadFile(target), "keep");

    // A stale regular working copy of ours is replaced.
    WriteFile(dir.file("stale"), "old plain text");
    ASSERT_TRUE(DecryptFile(enc, dir.file("stale"), kKey, kHexIv, Quiet()));
    EXPECT_EQ(ReadFile(dir.file("stale")), "data\n");
}

TEST(EncryptedFile, DatabaseCopiesUseTheDatabasePathsVector) {
    testsupport::TempDir dir;
    const std::string db = dir.file("sales.db"), copy = dir.file("sales~.db");
    {
        PlainCopy plain = PlainCopy::Create(DatabaseWorkingCopyName(db), 7);
        plain.append("entry\r\n");
        EncryptDatabaseCopy(db, plain, kKey);
    }
    EXPECT_FALSE(Exists(DatabaseWorkingCopyName(db)));

    WriteFile(copy, ReadFile(db)); // the backup copy is a byte copy under another name
    EXPECT_EQ(DecryptDatabaseCopy(db, kKey, Quiet(), copy).readAll(), "entry\r\n");

    // The list view's database: missing means the flag, no copy left, and an error.
    int unreadable = 0;
    testsupport::ScriptedPrompter prompter;
    const std::string gone = dir.file("gone.db");
    WriteFile(DatabaseWorkingCopyName(gone), "stale");
    EXPECT_THROW(
        DecryptDatabaseCopy(gone, kKey, CallFor(kOpenDatabaseDecrypt, &prompter, &unreadable)),
        platform::FileError);
    EXPECT_EQ(unreadable, 1);
    EXPECT_FALSE(Exists(DatabaseWorkingCopyName(gone)));

    EXPECT_EQ(DecryptDatabaseCopy(gone, kKey, CallFor(kComponentDecryptDatabase, &prompter)).size(),
              0u);
    EXPECT_TRUE(prompter.sawText(MissingFileMessage("CCD")));
}

TEST(EncryptedFile, WipeOverwritesAndNeedsAnExistingFile) {
    testsupport::TempDir dir;
    EXPECT_THROW(WipeFile(dir.file("none")), platform::FileError);
    const std::string copy = dir.file("copy"), witness = dir.file("witness");
    WriteFile(copy, "plain entry\r\n");
    testsupport::MakeHardLink(copy, witness);
    WipeFile(copy);
    EXPECT_FALSE(Exists(copy));
    EXPECT_TRUE(testsupport::HoldsOnlyWipedBytes(witness, 13));
}

TEST(EncryptedFile, RekeyingKeepsTheData) {
    testsupport::TempDir dir;
    const FileKey newKey = storetest::KeyFrom(99);
    std::mt19937_64 random(3);
    for (int i = 0; i < 50; ++i) {
        const std::string text = RandomText(random);
        WriteFile(dir.file("f"), EncryptBytes(text, kKey, kHexIv));
        ::chmod(dir.file("f").c_str(), 0640);
        ASSERT_TRUE(RekeyFileTo(dir.file("f"), dir.file("f.new"), kKey, newKey, kHexIv));
        EXPECT_EQ(DecryptBytes(ReadFile(dir.file("f.new")), newKey, kHexIv), text);
        EXPECT_EQ(platform::Stat(dir.file("f.new")).mode & 0777, 0640u);
    }
    EXPECT_FALSE(RekeyFileTo(dir.file("none"), dir.file("none.new"), kKey, newKey, kHexIv));
    EXPECT_FALSE(Exists(dir.file("none.new")));
}
