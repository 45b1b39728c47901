#include "StoreFixture.h"
#include "database/ShutdownCleanup.h"
#include "support/CrashRun.h"
#include "support/FailingRead.h"
#include "support/FailingStore.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

using namespace filecontents;
using namespace testsupport;

TEST(StoreAdd, BackupCopiesRestoreByteForByteAndTheDatabaseIsSealed) {
    for (const char* storage : {"N", "P"}) {
        SCOPED_TRACE(storage);
        StoreFixture f;
        f.settings.storageText = storage;
        const std::map<std::string, std::string> files = {
            {"a", ""}, {"b", "seventeen bytes!!"}, {"c", RandomBytes((2 << 20) + 5, 1)}};
        for (const auto& [name, contents] : files)
            WriteFile(f.tree + "/" + name, contents);

        EXPECT_EQ(f.add().end, AddEnd::Finished);
        EXPECT_EQ(f.listedPaths(),
                  (std::vector<std::string>{f.tree + "/a", f.tree + "/b", f.tree + "/c"}));
        for (const auto& [name, contents] : files)
            EXPECT_EQ(f.restore(f.tree + "/" + name), contents);
        EXPECT_EQ(crypto::VerifyDatabaseSeal(f.indexAccess(), f.database),
                  crypto::SealState::Match);
        EXPECT_FALSE(platform::TryStat(f.database + ".094313510m").has_value());
    }
}

TEST(StoreAdd, CancelWithNoLeavesEveryStoredFileByteForByte) {
    StoreFixture f;
    WriteFile(f.tree + "/first", "kept before");
    f.add();
    const std::string dbBefore = ReadFile(f.database);
    const auto backup = f.backupAccess().store;
    const std::string fileBefore = ReadFile(backup.filePath);
    const std::string indexBefore = ReadFile(backup.indexPath);
    const std::string databaseIndexBefore = ReadFile(f.indexPath);

    WriteFile(f.tree + "/second", RandomBytes(100000, 4));
    WriteFile(f.tree + "/third", RandomBytes(3 << 20, 6));
    // Cancel is pressed once "second" is copied, while the add digests "third": that digest waits
    // for the copy to reach the backup file, so "third" is never listed before Cancel is seen,
    // however the threads are scheduled.
    std::atomic<bool> secondCopied{false};
    const FailingRead whileThirdIsRead(f.tree + "/third", [&] {
        const auto grown = [&] {
            const auto facts = platform::TryStat(backup.filePath);
            return facts && facts->size > fileBefore.size();
        };
        for (int waited = 0; waited < 120'000 && !grown(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        secondCopied = true;
    });
    f.window.onPump = [&] {
        if (secondCopied)
            f.window.pressCancel();
    };
    f.prompter.queue(ui::Answer::No);
    EXPECT_EQ(f.add().end, AddEnd::CancelledDropped);

    EXPECT_EQ(ReadFile(f.database), dbBefore);
    EXPECT_EQ(ReadFile(backup.filePath), fileBefore);
    EXPECT_EQ(ReadFile(backup.indexPath), indexBefore);
    EXPECT_EQ(ReadFile(f.indexPath), databaseIndexBefore);
    EXPECT_FALSE(platform::TryStat(f.database + ".094313510m").has_value());
}

// The database and the backup folder lie inside the folder that is added, spelt with "/./" and
// then with "//": the program's own files are never listed nor copied, and the second spelling
// lists nothing twice.
TEST(StoreAdd, TheProgramsOwnFilesAreLeftOutUnderEverySpelling) {
    StoreFixture f;
    WriteFile(f.tree + "/a", "data");
    const auto backup = f.backupAccess().store;

    EXPECT_EQ(f.add(f.root + "/./").end, AddEnd::Finished);
    const std::vector<std::string> listed = f.listedPaths();
    // The stored database is a file like any other; its working copy and the files the add
    // rewrites are not.
    EXPECT_EQ(listed, (std::vector<std::string>{f.database, f.tree + "/a"}));
    std::vector<std::string> copied;
    for (const crypto::BackupIndexEntry& entry : crypto::ReadBackupIndex(f.backupAccess()))
        copied.push_back(entry.path);
    EXPECT_EQ(copied, listed);
    const std::string fileBefore = ReadFile(backup.filePath);
    const std::string indexBefore = ReadFile(backup.indexPath);

    f.prompter.clear();
    EXPECT_EQ(f.add("/" + f.databaseFolder + "/../../tree/./").end, AddEnd::Finished);
    EXPECT_EQ(f.listedPaths(), listed);
    EXPECT_EQ(ReadFile(backup.filePath), fileBefore);
    EXPECT_EQ(ReadFile(backup.indexPath), indexBefore);
    EXPECT_EQ(f.prompter.texts().back(),
              "All files  located in " + f.tree + "/ were previously listed.");
}

// kill -9 while the add copies a file, then the next start: nothing plain is left in any folder
// the add writes (the database's, the backup folder), however far the run got.
TEST(StoreAdd, AnAddKilledPartWayLeavesNoPlainCopyAfterTheNextStart) {
    StoreFixture f;
    WriteFile(f.tree + "/first", "listed before");
    ASSERT_EQ(f.add().end, AddEnd::Finished);
    WriteFile(f.tree + "/second", RandomBytes(3 << 20, 8));

    EXPECT_TRUE(EndsKilled([&] {
        f.window.onPump = [] { CrashNow(); };
        f.add();
    }));
    const database::CleanupFolders folders{f.backupFolder, {}, {}};
    database::WipeStaleWorkingCopies(folders);
    database::WipeRegisteredWorkingCopies(f.indexAccess(), store::BackupCopySettings{});

    EXPECT_EQ(PlainCopiesUnder(f.root, f.tree + "/first"), std::vector<std::string>{});
    EXPECT_EQ(f.listedPaths(), std::vector<std::string>{f.tree + "/first"});
}

// The disk fills while an add writes the stored database, marks the backup store's seal or
// appends to the store, at once or part-way through a write: every stored file stays as it was
// and the add says why.
TEST(StoreAdd, AFullDiskLeavesTheStoredFilesAsTheyWere) {
    enum class Writer { Entries, Seal, BackupFile };
    struct Case {
        const char* writer;
        Writer full;
        uint64_t bytesBeforeFailure; // of the Backup File's, past the seal that says it appends
    };
    const Case cases[] = {
        {"the entry write", Writer::Entries, 0},
        {"the entry write, part-way", Writer::Entries, 100},
        {"the seal that says an add appends", Writer::Seal, 0},
        {"the backup append", Writer::BackupFile, 0},
        {"the backup append, part-way", Writer::BackupFile, 70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        StoreFixture f;
        WriteFile(f.tree + "/a", RandomBytes(200000, 1));
        const auto backup = f.backupAccess().store;
        const std::string databaseBefore = ReadFile(f.database);
        const std::string storeBefore = ReadFile(backup.filePath);
        const std::string backupIndexBefore = ReadFile(backup.indexPath);
        const std::string indexBefore = ReadFile(f.indexPath);
        const uint64_t markedSeal =
            c.full == Writer::BackupFile
                ? ReadFile(backup.sealPath).size() + crypto::kAppendUnderWayLine.size()
                : 0;

        FailingStore full(c.full == Writer::Entries ? f.databaseFolder : f.backupFolder,
                          markedSeal + c.bytesBeforeFailure);
        f.add();
        EXPECT_TRUE(full.refused());
        EXPECT_EQ(ReadFile(f.database), databaseBefore);
        EXPECT_EQ(ReadFile(backup.filePath), storeBefore);
        EXPECT_EQ(ReadFile(backup.indexPath), backupIndexBefore);
        EXPECT_EQ(ReadFile(f.indexPath), indexBefore);
        if (c.full == Writer::Seal)
            EXPECT_EQ(f.prompter.texts(),
                      std::vector<std::string>{"No files were added to " + f.database +
                                               ".\nReason: DiskFull. (" + backup.sealPath + ")"});
        else if (c.full == Writer::BackupFile)
            // The Database Index and the commit's journal lie in the full folder too: nothing
            // the run added could be kept.
            EXPECT_EQ(f.prompter.texts(),
                      (std::vector<std::string>{
                          "Couldn't add " + f.tree + "/a\nReason: DiskFull. (" + backup.filePath +
                          ")\n\nThe add was stopped. The database and its backup files are as "
                          "they were before the add."}));
        else
            EXPECT_EQ(f.prompter.texts(),
                      std::vector<std::string>{"The files could not be added to " + f.database +
                                               ".\nReason: DiskFull. (" + f.database +
                                               ")\n\nThe database and its backup files are as "
                                               "they were before the add."});
    }
}

TEST(StoreAdd, EncryptedCopiesComeOutTheSameWithOneOrEightWorkers) {
    StoreFixture f;
    WriteFile(f.tree + "/a", "");
    WriteFile(f.tree + "/b", RandomBytes((3 << 20) + 11, 21));
    for (int i = 0; i < 30; ++i)
        WriteFile(f.tree + "/s/" + std::to_string(i), RandomBytes(i * 1001, 22 + i));
    const auto backup = f.backupAccess().store;
    const std::vector<std::string> paths = {f.database, f.indexPath, backup.indexPath,
                                            backup.filePath, backup.sealPath};
    std::vector<std::string> before;
    for (const std::string& path : paths)
        before.push_back(ReadFile(path));
    // Every copy encrypted by the listing thread from the file; then by one worker and by eight
    // as they digest, in room for all; in little room, where copies straddle blocks shared with
    // others and the large one (larger than the whole room) is begun ahead and ended by the
    // listing thread; and in less, where small copies are ended by it too. Last, the large one
    // digested first, its copy made beside the store and moved in: as large for every add, and
    // as large only for one that makes copies.
    const uint64_t room = AddSettings().copyBufferBytes;
    const uint64_t notLarge = AddSettings().largeFileBytes;
    const uint64_t notLargeCopy = AddSettings().largeCopyBytes;
    const struct {
        size_t workers;
        uint64_t copyRoom;
        uint64_t largeFileBytes;
        uint64_t largeCopyBytes;
    } runs[] = {{1, 0, notLarge, notLargeCopy},
                {1, room, notLarge, notLargeCopy},
                {8, room, notLarge, notLargeCopy},
                {8, 64 * 1024, notLarge, notLargeCopy},
                {8, 32 * 1024, notLarge, notLargeCopy},
                {1, room, 1, notLargeCopy},
                {8, room, 1, notLargeCopy},
                {8, room, notLarge, 1 << 20}};
    std::vector<std::vector<std::string>> stored;
    for (const auto& run : runs) {
        for (size_t i = 0; i < paths.size(); ++i)
            WriteFile(paths[i], before[i]);
        f.settings.digestWorkers = run.workers;
        f.settings.copyBufferBytes = run.copyRoom;
        f.settings.largeFileBytes = run.largeFileBytes;
        f.settings.largeCopyBytes = run.largeCopyBytes;
        EXPECT_EQ(f.add().end, AddEnd::Finished);
        stored.emplace_back();
        for (const std::string& path : paths)
            stored.back().push_back(ReadFile(path));
    }
    for (size_t run = 1; run < stored.size(); ++run)
        EXPECT_TRUE(stored[0] == stored[run]) << run;
}

// Copies are written behind the listing, many at once. When the Backup File fills part-way through
// them, the add stops at the file whose copy did not fit, whatever the number of workers: the files
// before it are kept with their copies, and nothing of it or of the files behind it.
TEST(StoreAdd, ABackupFileThatFillsStopsTheAddAtTheCopyThatDidNotFit) {
    for (const size_t workers : {1u, 8u}) {
        SCOPED_TRACE(workers);
        StoreFixture f;
        f.settings.digestWorkers = workers;
        std::vector<std::string> names;
        for (int i = 0; i < 200; ++i) {
            names.push_back(f.tree + "/f" + std::to_string(100 + i));
            WriteFile(names.back(), RandomBytes(1000 + i, 40 + i)); // stored as 1008 + i rounded
        }
        const auto backup = f.backupAccess().store;
        const uint64_t storeBefore = platform::TryStat(backup.filePath)->size;
        // The file at index `full` is the first whose copy does not fit whole.
        const size_t full = 150;
        uint64_t fits = 0;
        for (size_t i = 0; i < full; ++i)
            fits += crypto::BackupCopyEncoder::StoredLength('N', 1000 + i);
        AddOutcome outcome;
        {
            const FailingStore disk = FailingStore::ForFile(backup.filePath, fits + 100);
            outcome = f.add();
            EXPECT_TRUE(disk.refused());
        }
        EXPECT_EQ(outcome.end, AddEnd::Failed);
        EXPECT_EQ(outcome.filesAdded, static_cast<int64_t>(full));
        EXPECT_EQ(f.listedPaths(), std::vector<std::string>(names.begin(), names.begin() + full));
        EXPECT_EQ(platform::TryStat(backup.filePath)->size, storeBefore + fits);
        const std::vector<crypto::BackupIndexEntry> index =
            crypto::ReadBackupIndex(f.backupAccess());
        ASSERT_EQ(index.size(), full);
        EXPECT_EQ(index.back().path, names[full - 1]);
        EXPECT_EQ(f.prompter.texts().back(),
                  "Couldn't add " + names[full] + "\nReason: DiskFull. (" + backup.filePath +
                      ")\n\nThe add was stopped. The files added before it are kept.");
    }
}
