#include "RemovalFixture.h"
#include "crypto/PreparedCommit.h"
#include "database/StoredDatabase.h"
#include "support/CrashRun.h"
#include "support/FailingStore.h"
#include "support/TmpfsMount.h"

namespace testsupport {
namespace {

constexpr const char* kEmptySeal = "d41d8cd98f00b204e9800998ecf8427e";

// All Files, from its menu entry and through the location "*": three entries of 0 bytes; the
// database and its store become empty files, the record keeps its number, the seal is that of the
// empty file and the database opens again with its self-check intact.
TEST(RemoveAllFiles, EmptiesTheDatabaseAndItsStoreInOneCommit) {
    for (const bool throughLocation : {false, true}) {
        SCOPED_TRACE(throughLocation ? "location *" : "All Files");
        Installation inst;
        const std::string db = inst.databasePath("three");
        std::vector<std::string> files;
        for (const char* name : {"x", "y", "z"}) {
            files.push_back(inst.file(name));
            WriteFile(files.back(), "");
        }
        const int64_t number =
            inst.makeDatabase(session::Kind::FileContents, db,
                              DatabaseContents().digesting(files).withBackupStore('N'));
        const session::StoreContext store = inst.store();
        RecordingStatusBar status;
        int refreshes = 0;
        RemovalContext context{{db, db},
                               3,
                               store,
                               Installation::Copies(),
                               [](const std::string&) -> std::unique_ptr<ui::Progress> {
                                   ADD_FAILURE() << "All Files opens no window";
                                   return std::make_unique<RecordingProgress>();
                               },
                               &status,
                               [&] { ++refreshes; }};
        RemovalOutcome outcome;
        if (throughLocation) {
            ScriptedDialog dialog;
            AddCriteria everywhere;
            everywhere.location = "*";
            dialog.answers = {everywhere};
            outcome = RunRemoveCommand(context, RemoveLocationCommand(), dialog.function());
        } else {
            outcome = RemoveAllFiles(context);
        }
        EXPECT_EQ(outcome.end, RemoveEnd::Removed);
        EXPECT_EQ(outcome.removed, 3);
        const crypto::BackupStore backup = crypto::BackupStoreOf(inst.backupFolder, number);
        for (const std::string& path : {db, backup.filePath, backup.indexPath})
            EXPECT_EQ(platform::TryStat(path)->size, 0u) << path;
        const auto record = crypto::FindDatabaseIndexRecord(inst.indexAccess(), db);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->backupNumber(), number);
        EXPECT_EQ(record->seal, kEmptySeal);
        EXPECT_TRUE(database::StoredDatabase::OpenSealed(inst.indexAccess(), db, inst.key, {}));
        EXPECT_EQ(platform::ReadWholeFile(*database::BackupCopyName(db, Installation::Copies())),
                  "");
        EXPECT_EQ(status.events,
                  (std::vector<std::string>{"begin Removing Files... 3", "step 3", "end Ready"}));
        EXPECT_EQ(refreshes, 1);
        EXPECT_EQ(inst.prompter.texts(),
                  std::vector<std::string>{"3 files successfully removed from the database."});
    }
}

TEST(RemoveAllFiles, DoesNothingWithoutEntriesAndRefusesTheBackupCopyOrNoRecord) {
    RemovalFixture f;
    RemovalContext empty = f.context();
    empty.entryCount = 0;
    EXPECT_EQ(RemoveAllFiles(empty).end, RemoveEnd::NotRun);
    EXPECT_TRUE(f.prompter.texts().empty());

    RemovalContext copy = f.context();
    copy.shown.storedPath = f.database + "~";
    EXPECT_EQ(RemoveAllFiles(copy).end, RemoveEnd::Failed);

    RemovalContext unregistered = f.context();
    unregistered.shown = {f.databasePath("ledger2"), f.databasePath("ledger2")};
    EXPECT_EQ(RemoveAllFiles(unregistered).end, RemoveEnd::Failed);
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{
                  "The database " + f.databasePath("ledger2") +
                  " has no record in the Database Index.\n\nNo files were removed."}));
    EXPECT_EQ(f.listedNames().size(), f.files.size());
}

// Rows are named by line number and must still show their path and digest: rows on page 2, the
// first and last rows of a page, a damaged line, "a.txt" beside "a.txt.bak", and a row whose line
// has changed under the list (a stale selection, a path differing only in case).
TEST(RemoveSelectedFiles, TakesEachRowsOwnLineOnlyWhileItStillShowsThatRow) {
    RemovalFixture f;
    // Lines: 0 notes.txt, 1 notes.txt.bak, 2 a.txt, 3 a.txt.bak, 4 README, 5 tool.exe,
    // 6 report.TXT, 7 index.dat, then a damaged line.
    const std::string damaged = "damaged line without fields";
    f.writeDatabase(f.database, f.databaseText(f.database) + damaged + "\r\n");
    crypto::UpdateDatabaseIndexDigest(f.indexAccess(), f.database);
    const std::vector<std::string> lines = Lines(f.databaseText(f.database));
    const auto rowOf = [&](int64_t line) {
        const database::FileContentsEntry shown = database::ListedEntryOf(lines[size_t(line)]);
        return SelectedRow{line, shown.path, shown.digest};
    };
    SelectedRow upperCase = rowOf(4);
    upperCase.path = f.path("data/readme");
    SelectedRow stale = rowOf(6);
    stale.line = 7; // the list was built before the database changed
    // With pages of three rows: lines 0 and 2 begin and end page 1, line 5 ends page 2, and the
    // damaged line 8 ends page 3.
    const std::vector<SelectedRow> rows{rowOf(5), rowOf(0), upperCase, rowOf(2), stale, rowOf(8)};

    const RemovalOutcome outcome = RemoveSelectedFiles(f.context(), rows);
    EXPECT_EQ(outcome.removed, 4);
    const std::vector<std::string> left{"data/notes.txt.bak", "data/a.txt.bak", "data/README",
                                        "database/report.TXT", "database/index.dat"};
    EXPECT_EQ(f.listedNames(), left);
    EXPECT_EQ(f.copiedNames(), left);
    for (const std::string& name : left)
        EXPECT_EQ(f.restored(name), f.contentsOf(name)) << name;
    EXPECT_EQ(f.storeLength(), f.keptStoredLengths());
    EXPECT_TRUE(f.sealHolds());
    EXPECT_EQ(f.prompter.texts(),
              std::vector<std::string>{"4 files successfuly removed from the database."});
}

TEST(RemoveSelectedFiles, AsksForASelectionAndSaysNothingWhenNoRowStillMatches) {
    RemovalFixture f;
    EXPECT_EQ(RemoveSelectedFiles(f.context(), {}).end, RemoveEnd::NotRun);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{kSelectFilesFirstText});
    EXPECT_FALSE(f.window.finished()); // no window opened

    f.prompter.clear();
    const std::string before = platform::ReadWholeFile(f.database);
    const RemovalOutcome outcome =
        RemoveSelectedFiles(f.context(), {{0, f.path("data/notes.txt"), std::string(32, '0')}});
    EXPECT_EQ(outcome.end, RemoveEnd::NoneRemoved);
    EXPECT_TRUE(f.prompter.texts().empty());
    EXPECT_EQ(platform::ReadWholeFile(f.database), before);
    EXPECT_EQ(f.refreshes, 0);
}

} // namespace
} // namespace testsupport
