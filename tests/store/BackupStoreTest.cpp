/*
 * Exercises the store of backup copies: a backup file holding the copies one behind another, and
 * an encrypted index that says where each lies. The tests write source files, append them, and
 * find and extract them again by path, comparing bytes, lengths and index text. Others break a
 * step on purpose, by a lost or shortened file, a failed append or a rollback, and check what is
 * left of the store. The last one moves a store to a new key.
 */
#include "crypto/BackupStore.h"

#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "store/StoreTestSupport.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace crypto;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const FileKey kKey = storetest::KeyFrom(21);

// Gives each test a store of its own in a temporary folder, along with a prompter that records
// what the store says.
class BackupStoreTest : public ::testing::Test {
protected:
    // The number passed in is only where the search starts; the returned one names the store that
    // was created, so that is the one kept.
    BackupStoreTest() { number = CreateBackupStore(dir.path(), 1); }
    BackupStoreAccess access(const FileKey& key = kKey) {
        return BackupStoreAccess{BackupStoreOf(dir.path(), number), key, &prompter};
    }
    uint64_t fileLength() { return platform::Stat(access().store.filePath).size; }
    // The seed comes from the size and the name's length, so each run writes the same bytes: 40
    // bytes as report.txt use 40 * 31 + 10 = 1250.
    std::string source(const std::string& name, size_t size) {
        const std::string path = dir.file("src/" + name);
        WriteFile(path, testsupport::RandomBytes(size, size * 31 + name.size()));
        return path;
    }
    // EXPECT_TRUE records a failure but goes on, so the check behind it is needed to keep an empty
    // location from being dereferenced. The extracted file is deleted after reading, so the next
    // call can't read old output.
    std::string restore(const BackupStoreAccess& a, const std::string& path) {
        const auto location = FindBackupCopy(a, path);
        EXPECT_TRUE(location) << path;
        if (!location)
            return {};
        const std::string out = dir.file("restored");
        ExtractBackupCopy(a, *location, out);
        std::string data = ReadFile(out);
        ::unlink(out.c_str());
        return data;
    }

    testsupport::TempDir dir;
    testsupport::ScriptedPrompter prompter;
    int64_t number = 0;
};

} // namespace

TEST_F(BackupStoreTest, MixedCopiesRestoreByteForByte) {
    std::vector<std::string> paths;
    // The sizes lie on and around the 16-byte cipher block, and the last is one byte over 1 MiB.
    for (const size_t size : {size_t{0}, size_t{1}, size_t{16}, size_t{17}, size_t{1048577}}) {
        // Plain copies are not padded, so the encrypted copy after a plain one of 1 byte starts at
        // an offset that is no multiple of 16.
        for (const char letter : {kCopyPlain, kCopyEncrypted, kCopyPlain}) {
            const std::string path =
                source(std::to_string(size) + letter + std::to_string(paths.size()), size);
            const BackupIndexEntry entry = AppendBackupCopy(access(), path, letter);
            EXPECT_EQ(entry.size, size);
            // Encrypted copies are rounded up to whole blocks: 17 bytes take (17 + 15) / 16 * 16 =
            // 32, while 16 stay 16 and 0 stay 0, with no extra padding block.
            EXPECT_EQ(entry.storedLength, letter == kCopyPlain ? size : (size + 15) / 16 * 16);
            paths.push_back(path);
        }
    }
    for (const std::string& path : paths)
        EXPECT_EQ(restore(access(), path), ReadFile(path)) << path;

    // Lines as designed: the stored length with two decimals, the size behind the last separator.
    const std::string text = ReadBackupIndexText(access());
    // The literals are split after \x7F because a hex escape takes in all hex digits that follow,
    // and the digits of the length would become part of it.
    EXPECT_NE(text.find(paths[1] + "\x7FN\x7F"
                                   "0.00\x7F"
                                   "0\r\n"),
              std::string::npos);
    // Three copies are made per size, so index 10 is the encrypted copy of the fourth size, 17
    // bytes.
    EXPECT_NE(text.find(paths[10] + "\x7FN\x7F"
                                    "32.00\x7F"
                                    "17\r\n"),
              std::string::npos);
    EXPECT_TRUE(prompter.shown().empty());
}

TEST(BackupIndexLine, SizesOf4GiBAndMoreAreKeptWhole) {
    // The size is 5 GiB and 3 bytes, and the stored length is that rounded up to 16. Cut to 32
    // bits, the size would come back as 1073741827.
    const BackupIndexEntry entry{"/big/disk image", kCopyEncrypted, 5368709136, 5368709123};
    const std::string line = FormatBackupIndexEntry(entry);
    EXPECT_EQ(line, "/big/disk image\x7FN\x7F"
                    "5368709136.00\x7F"
                    "5368709123\r\n");
    const BackupIndexEntry back = ParseBackupIndexEntry(line);
    EXPECT_EQ(back.storedLength, entry.storedLength);
    EXPECT_EQ(back.size, entry.size);
    EXPECT_EQ(back.path, entry.path);
}

TEST_F(BackupStoreTest, CopiesAreFoundByExactPath) {
    // The shorter path is the beginning of the longer one, which is appended first, so a search by
    // prefix would hit the wrong copy.
    const std::string shorter = source("report.txt", 40), longer = source("report.txt.old", 50);
    AppendBackupCopy(access(), longer, kCopyEncrypted);
    AppendBackupCopy(access(), shorter, kCopyEncrypted);
    EXPECT_EQ(restore(access(), shorter), ReadFile(shorter));
    // The 50 bytes in front take 64 when encrypted, which is where the second copy starts.
    EXPECT_EQ(FindBackupCopy(access(), shorter)->offset, 64u);
    EXPECT_FALSE(FindBackupCopy(access(), dir.file("src/report")));
}

TEST_F(BackupStoreTest, CreatingAStoreNeverTruncatesOne) {
    AppendBackupCopy(access(), source("a", 100), kCopyPlain);
    const std::string before = ReadFile(access().store.filePath);
    // Starts at a number already in use, so creation has to move on to the next one.
    const int64_t next = CreateBackupStore(dir.path(), number);
    EXPECT_EQ(next, number + 1);
    EXPECT_EQ(ReadFile(access().store.filePath), before);
    EXPECT_EQ(ReadFile(BackupFilePath(dir.path(), next)), "");
}

TEST_F(BackupStoreTest, AMissingBackupFileIsRepairedAndTheLossSaid) {
    const std::string a = source("a", 30), b = source("b", 20);
    AppendBackupCopy(access(), a, kCopyEncrypted);
    ::unlink(access().store.filePath.c_str());
    AppendBackupCopy(access(), b, kCopyEncrypted);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kMissingBackupFileMessage});
    // The index still listed this copy when its file was gone; the repair has to drop that entry,
    // or it would point into the new file.
    EXPECT_FALSE(FindBackupCopy(access(), a));
    EXPECT_EQ(restore(access(), b), ReadFile(b));
}

TEST_F(BackupStoreTest, ExtractionBeyondTheEndIsRefused) {
    const std::string a = source("a", 100);
    AppendBackupCopy(access(), a, kCopyEncrypted);
    // The 100 bytes are stored as 112, so cutting at 96 takes away the last block. The index is
    // untouched and still finds the copy; only extraction notices, and it must leave no output
    // file.
    ASSERT_EQ(::truncate(access().store.filePath.c_str(), 96), 0);
    const auto location = FindBackupCopy(access(), a);
    ASSERT_TRUE(location);
    EXPECT_THROW(ExtractBackupCopy(access(), *location, dir.file("out")), platform::FileError);
    EXPECT_FALSE(platform::TryStat(dir.file("out")));
}

TEST_F(BackupStoreTest, AFailedAppendCutsTheBackupFileBack) {
    AppendBackupCopy(access(), source("a", 100), kCopyPlain);
    const std::string fileBefore = ReadFile(access().store.filePath);
    const std::string indexBefore = ReadFile(access().store.indexPath);
    const std::string b = source("b", 5000);
    // The child may write the backup file but not the folder, so the new index can't be stored.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.file("src").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(access().store.filePath.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(access().store.indexPath.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(b.c_str(), 0644), 0);
    // The append runs in a child that gives up its rights, which the test itself has to keep. Exit
    // code 0 means it failed outside the backup file, 1 that it succeeded, 2 that it failed at the
    // backup file, and 10 that the rights could not be dropped.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, since after the change of user the process would no longer
        // be allowed to change it.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(10);
        try {
            AppendBackupCopy(BackupStoreAccess{access().store, kKey, nullptr}, b, kCopyEncrypted);
        } catch (const platform::FileError& error) {
            // Failing at the index means the copy had been written before it.
            ::_exit(error.path() == access().store.filePath ? 2 : 0);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(access().store.filePath), fileBefore);
    EXPECT_EQ(ReadFile(access().store.indexPath), indexBefore);
}

// The first index line gets a length that fills no whole cipher block, whatever folder the test
// runs in, so a mark that took the stored (encrypted) length of the index could not pass.
TEST_F(BackupStoreTest, ARunIsRolledBackToItsMark) {
    // Each added letter makes the line one byte longer, so a remainder of 5 is reached after at
    // most 15 additions. 112 is the stored length of 100 encrypted bytes.
    std::string name = "a";
    while (FormatBackupIndexEntry({dir.file("src/" + name), kCopyEncrypted, 112, 100}).size() %
               16 !=
           5)
        name += "a";
    const std::string a = source(name, 100);
    AppendBackupCopy(access(), a, kCopyEncrypted);
    const std::string indexAtMark = ReadBackupIndexText(access());
    ASSERT_EQ(indexAtMark.size() % 16, 5u);
    const BackupStoreMark mark = MarkBackupStore(access());
    AppendBackupCopy(access(), source("b", 10), kCopyPlain);
    AppendBackupCopy(access(), source("c", 1000), kCopyEncrypted);
    RollbackBackupStore(access(), mark);
    // The two later copies had brought the file to 112 + 10 + 1008 = 1130 bytes.
    EXPECT_EQ(fileLength(), 112u);
    EXPECT_EQ(ReadBackupIndexText(access()), indexAtMark);
    EXPECT_EQ(restore(access(), a), ReadFile(a));
}

TEST_F(BackupStoreTest, RekeyingKeepsLengthsAndRestoresUnderTheNewKey) {
    const FileKey newKey = storetest::KeyFrom(22);
    std::vector<std::string> paths;
    for (const char letter : {kCopyPlain, kCopyEncrypted, kCopyPlain, kCopyEncrypted}) {
        paths.push_back(source(std::string(1, letter) + std::to_string(paths.size()),
                               17 + 1000 * paths.size()));
        AppendBackupCopy(access(), paths.back(), letter);
    }
    // Index and entries are read under the old key, before anything is replaced.
    const BackupStore store = access().store;
    const std::vector<BackupIndexEntry> entries = ReadBackupIndex(access());
    const std::string rekeyed = RekeyedCopyName(store.filePath);
    RekeyBackupFile(store, entries, kKey, newKey, rekeyed);
    // The index keeps its lengths, so each copy must stay at its offset: 17 + 1024 + 2017 + 3024 =
    // 6082 bytes in both files.
    EXPECT_EQ(platform::Stat(rekeyed).size, fileLength());
    ASSERT_EQ(::rename(rekeyed.c_str(), store.filePath.c_str()), 0);
    // The index text is decrypted with the old key as an argument, before the call writes the same
    // path under the new one.
    EncryptFromMemory(store.indexPath, ReadBackupIndexText(access()), newKey, store.iv);
    for (const std::string& path : paths)
        EXPECT_EQ(restore(access(newKey), path), ReadFile(path)) << path;
}
