// Stored files as an earlier build wrote them (tests/crypto/earlier-build): a database of each
// digest, the Database Index that seals them, a backup store and a kept log. A new build must read
// them and check them the same, whatever code now computes the digests and the cipher. The files
// are the earlier build's output, not this build's: DARIRUDIZI_WRITE_EARLIER_BUILD (set only to
// make them anew, on purpose) writes them before they are read.
#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/DigestAlgorithm.h"
#include "crypto/EncryptedFile.h"
#include "crypto/EncryptedString.h"
#include "crypto/FileDigest.h"
#include "crypto/FileKey.h"
#include "crypto/PlainCopy.h"
#include "crypto/PreparedCommit.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "schedule/LogDocument.h"
#include "schedule/LogFiles.h"
#include "support/BackupCopies.h"
#include "support/FixtureTree.h"
#include "support/LoggedPassRun.h"
#include "support/TempDir.h"
#include "ui/StatusBar.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace crypto;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The vectors of databases and backup stores come from their paths, so the files are read under
// the paths they were written for, wherever they lie now.
const std::string kDatabaseFolder = "/srv/darirudizi/Databases/";
const std::string kBackupIndexPath = "/srv/darirudizi/Backup Files/Backup Index 3";
constexpr int64_t kBackupNumber = 3;
const platform::FileTime kCreated{133540000000000000};

// Long enough that the key's text rule repeats its first 64 characters.
std::string Password() {
    std::string text;
    for (size_t i = 0; i < 150; ++i)
        text += char('!' + (i * 7 + 3) % 90);
    return text;
}

// Sizes around the block and chunk edges: empty, partial, whole and partial-after-whole blocks.
const std::vector<size_t> kSizes = {0, 1, 15, 16, 17, 64, 1000, 70001};

std::string TreeName(size_t size) {
    return "f" + std::to_string(size) + ".bin";
}
std::string TreeBytes(size_t size) {
    return testsupport::RandomBytes(size, 1000 + size);
}

struct Database {
    DigestAlgorithm algorithm;
    std::string name;
};
const std::vector<Database> kDatabases = {{DigestAlgorithm::Md5, "Contents md5.fcd"},
                                          {DigestAlgorithm::Sha1, "Contents sha1.fcd"},
                                          {DigestAlgorithm::Sha256, "Contents sha256.fcd"},
                                          {DigestAlgorithm::Sha512, "Contents sha512.fcd"}};

class EarlierBuildFiles : public ::testing::Test {
protected:
    EarlierBuildFiles() {
        for (const size_t size : kSizes)
            WriteFile(tree(TreeName(size)), TreeBytes(size));
        const char* source = std::getenv("DARIRUDIZI_TEST_SOURCE_DIR");
        EXPECT_NE(source, nullptr);
        const std::string kept = std::string(source ? source : ".") + "/tests/crypto/earlier-build";
        if (std::getenv("DARIRUDIZI_WRITE_EARLIER_BUILD"))
            write(kept);
        std::filesystem::copy(kept, stored_);
    }

    std::string tree(const std::string& name) const { return dir_.file("tree/" + name); }
    std::string stored(const std::string& name) const { return stored_ + "/" + name; }
    BackupStoreAccess backupAccess() const {
        BackupStore store = BackupStoreOf(stored_, kBackupNumber);
        store.iv = BackupIv(kBackupIndexPath);
        return {store, key, nullptr};
    }
    DatabaseIndexAccess indexAccess() const {
        return {stored("Database Index"), key, IndexIv(), StoreCall{}};
    }

    // A database line lists a tree file under the name the check looks it up by.
    static std::string ListedPath(size_t size) { return "/srv/tree/" + TreeName(size); }

    const FileKey key = DeriveFileKey(Password());

private:
    void write(const std::string& folder) {
        std::filesystem::remove_all(folder);
        testsupport::MakeDirs(folder);
        std::string index;
        for (const Database& database : kDatabases) {
            std::string text;
            for (const size_t size : kSizes) {
                const FileDigest digest = DigestFile(tree(TreeName(size)), database.algorithm);
                filecontents::FileContentsEntry entry =
                    filecontents::MakeFileContentsEntry(ListedPath(size), digest.hex, digest.facts);
                entry.modified = entry.created = kCreated;
                text +=
                    filecontents::FormatEntryLine(entry) + std::string(filecontents::kEntryLineEnd);
            }
            WriteFile(folder + "/" + database.name + ".txt", text);
            const std::string storedPath = folder + "/" + database.name;
            EncryptFromMemory(storedPath, text, key, DatabaseIv(kDatabaseFolder + database.name));
            index += FormatDatabaseIndexRecord(
                kDatabaseFolder + database.name, DigestDigit(database.algorithm),
                std::to_string(kBackupNumber), kCreated, SealOfFile(storedPath));
        }
        EncryptFromMemory(folder + "/Database Index", index, key, IndexIv());

        BackupStore store = BackupStoreOf(folder, kBackupNumber);
        store.iv = BackupIv(kBackupIndexPath);
        WriteFile(store.filePath, "");
        EncryptFromMemory(store.indexPath, "", key, store.iv);
        for (const size_t size : kSizes)
            testsupport::StoreBackupCopy({store, key, nullptr}, tree(TreeName(size)),
                                         size == 1000 ? kCopyPlain : kCopyEncrypted);

        // Two passes' entries merged into the kept log, as the session log is after each pass.
        const std::string session = dir_.file("session log");
        std::string log;
        const std::string changed = testsupport::LogEntryText(
            kDatabaseFolder + kDatabases[0].name,
            {"File name: /srv/tree/f17.bin has been changed!", "File type: BIN File.",
             "Digest value when added: " + std::string(32, 'a'),
             "Digest value now: " + std::string(32, 'b'), "Size when added: 17 Bytes. ",
             "Size now: 9 Bytes. ", "", "Auto restore turned off.", ""},
            {"8 Files checked. ", "0 Files unchecked. ", "1 File changed. ",
             "7 Files unchanged. "});
        for (const std::string& entry :
             {changed, testsupport::LogEntryText(kDatabaseFolder + kDatabases[3].name)}) {
            EncryptFromMemory(session, entry, key, LogIv());
            schedule::AppendSessionLog(session, folder + "/Scheduled Checking Log File", key,
                                       LogIv());
            log += schedule::KeptLineEnds(entry);
        }
        WriteFile(folder + "/Scheduled Checking Log File.txt", log);

        WriteFile(
            folder + "/recent entry",
            EncryptString(kDatabaseFolder + kDatabases[0].name + "\n", key, RecentListValue()));
    }

    testsupport::TempDir dir_;
    const std::string stored_ = dir_.file("stored");
};

TEST_F(EarlierBuildFiles, DatabasesReadAndTheirFilesCheckUnchanged) {
    const std::string index = ReadDatabaseIndex(indexAccess());
    ASSERT_TRUE(DatabaseIndexReadsWhole(index));
    for (const Database& database : kDatabases) {
        SCOPED_TRACE(database.name);
        const std::string databasePath = kDatabaseFolder + database.name;
        // The seal the earlier build recorded is the one this build computes for the file.
        const std::optional<DatabaseIndexRecord> record =
            FindDatabaseIndexRecord(index, databasePath);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->seal, SealOfFile(stored(database.name)));
        EXPECT_EQ(record->digestDigit, DigestDigit(database.algorithm));

        const PlainCopy copy =
            DecryptDatabaseCopy(databasePath, key, StoreCall{}, stored(database.name));
        const std::string text = copy.readAll();
        EXPECT_EQ(text, ReadFile(stored(database.name + ".txt")));
        // Every file's digest as listed is the digest this build computes of it.
        size_t listed = 0;
        for (size_t at = 0; at < text.size(); ++listed) {
            const size_t end = text.find('\n', at) + 1;
            const auto entry = filecontents::ParseEntryLine(text.substr(at, end - at));
            at = end;
            ASSERT_TRUE(entry);
            ASSERT_LT(listed, kSizes.size());
            ASSERT_EQ(entry->path, ListedPath(kSizes[listed]));
            EXPECT_EQ(entry->size, kSizes[listed]);
            EXPECT_EQ(entry->digest,
                      DigestFile(tree(TreeName(kSizes[listed])), database.algorithm).hex);
        }
        EXPECT_EQ(listed, kSizes.size());
    }
}

// The earlier build's store, unsealed, is brought up once and sealed; its copies come back.
TEST_F(EarlierBuildFiles, BackupCopiesComeBackByteForByte) {
    const BackupStoreAccess access = backupAccess();
    {
        PreparedCommit commit(platform::DirName(access.store.indexPath));
        BringUpBackupStore(access.store, key, commit);
        commit.commit();
    }
    const std::vector<BackupIndexEntry> entries = ReadBackupIndex(access);
    ASSERT_EQ(entries.size(), kSizes.size());
    for (size_t i = 0; i < kSizes.size(); ++i) {
        SCOPED_TRACE(kSizes[i]);
        EXPECT_TRUE(entries[i].path.ends_with("/" + TreeName(kSizes[i])));
        EXPECT_EQ(entries[i].letter, kSizes[i] == 1000 ? kCopyPlain : kCopyEncrypted);
        const std::optional<BackupCopyLocation> location = FindBackupCopy(entries, entries[i].path);
        ASSERT_TRUE(location);
        const std::string restored = tree("restored " + TreeName(kSizes[i]));
        ExtractBackupCopy(access, *location, restored);
        EXPECT_EQ(ReadFile(restored), TreeBytes(kSizes[i]));
    }
}

TEST_F(EarlierBuildFiles, KeptLogAndRecentEntryRead) {
    const std::string logPath = stored("Scheduled Checking Log File");
    EXPECT_EQ(DecryptToMemory(logPath, key, LogIv(), StoreCall{}).text,
              ReadFile(stored("Scheduled Checking Log File.txt")));
    ui::NoStatusBar status;
    const schedule::LogDocument log = schedule::LogDocument::Load(
        schedule::ReadStoredLog(logPath).bytes, key, LogIv(), true, false, status);
    EXPECT_TRUE(log.readsAsWritten());
    size_t databaseRows = 0;
    for (size_t row = 0; row < log.rowCount(); ++row)
        databaseRows += log.rowText(row).starts_with("Database");
    EXPECT_EQ(databaseRows, 2u) << "one row naming its database for each entry";

    EXPECT_EQ(DecryptString(ReadFile(stored("recent entry")), key, RecentListValue()),
              kDatabaseFolder + kDatabases[0].name);
}

} // namespace
