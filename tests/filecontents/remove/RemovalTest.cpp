#include "RemovalFixture.h"
#include "crypto/PreparedCommit.h"
#include "filecontents/add/CriteriaCommands.h"
#include "filecontents/check/RestoreFile.h"
#include "session/PasswordCheck.h"
#include "store/OpenForWork.h"
#include "store/StoredDatabase.h"
#include "support/CrashRun.h"
#include "support/FailingStore.h"
#include "support/ScopedTimeZone.h"
#include "support/TmpfsMount.h"
#include "ui/FailureText.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Where the injected crash comes: right before or right after the rename that puts in place the
// journal saying "commit".
enum class CrashPoint { None, BeforeCommitJournal, AfterCommitJournal };
CrashPoint g_crash = CrashPoint::None;

bool SaysCommit(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char head[6] = {};
    const bool commit =
        ::pread(fd, head, sizeof head, 0) == 6 && std::string_view(head, 6) == "commit";
    ::close(fd);
    return commit;
}

} // namespace

extern "C" {
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    const bool journal = g_crash != CrashPoint::None && std::string_view(to) == "Commit Journal" &&
                         SaysCommit(fromFolder, from);
    if (journal && g_crash == CrashPoint::BeforeCommitJournal)
        testsupport::CrashNow();
    const int result = __real_renameat(fromFolder, from, toFolder, to);
    if (journal && g_crash == CrashPoint::AfterCommitJournal)
        testsupport::CrashNow();
    return result;
}
}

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
        EXPECT_TRUE(store::OpenForWork(inst.store(), db, {}, {}));
        EXPECT_EQ(platform::ReadWholeFile(*store::BackupCopyName(db, Installation::Copies())), "");
        EXPECT_EQ(status.events,
                  (std::vector<std::string>{"begin Removing Files... 3", "step 3", "end Ready"}));
        EXPECT_EQ(refreshes, 1);
        EXPECT_EQ(inst.prompter.texts(),
                  std::vector<std::string>{"3 files successfully removed from the database."});
    }
}

// All Files gets the user out of a store whatever is damaged in it (its seal missing or emptied,
// its Backup File spoilt at its end or one block short, its index cut): the store is emptied and
// sealed with the database, and the damage is named with what is given up. Before, the damage
// stopped it as it stops every other operation.
TEST(RemoveAllFiles, EmptiesADamagedStoreSayingWhatIsGivenUp) {
    struct Case {
        const char* name;
        std::function<void(const crypto::BackupStore&)> damage;
        bool sealNamed; // else the Backup File or the index, as given
        bool indexNamed;
    };
    const std::vector<Case> cases = {
        {"seal missing", [](const crypto::BackupStore& s) { ::unlink(s.sealPath.c_str()); }, true,
         false},
        {"seal empty", [](const crypto::BackupStore& s) { WriteFile(s.sealPath, ""); }, true,
         false},
        {"a byte flipped at the Backup File's end",
         [](const crypto::BackupStore& s) {
             std::string bytes = platform::ReadWholeFile(s.filePath);
             bytes[bytes.size() - 3] ^= 0x10;
             WriteFile(s.filePath, bytes);
         },
         false, false},
        {"Backup File one block short",
         [](const crypto::BackupStore& s) {
             const std::string bytes = platform::ReadWholeFile(s.filePath);
             WriteFile(s.filePath, bytes.substr(0, bytes.size() - 16));
         },
         false, false},
        {"index of 0 bytes", [](const crypto::BackupStore& s) { WriteFile(s.indexPath, ""); },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalFixture f;
        const crypto::BackupStore backup = crypto::BackupStoreOf(f.backupFolder, f.number);
        c.damage(backup);
        const std::string named = c.sealNamed    ? backup.sealPath
                                  : c.indexNamed ? backup.indexPath
                                                 : backup.filePath;
        const std::string said = c.name == std::string("seal missing")
                                     ? crypto::MissingBackupSealText(named)
                                     : ui::DamagedFileText(named);
        const RemovalOutcome outcome = RemoveAllFiles(f.context());
        EXPECT_EQ(outcome.end, RemoveEnd::Removed);
        EXPECT_TRUE(f.listedNames().empty());
        EXPECT_EQ(f.storeLength(), 0u);
        EXPECT_NO_THROW(crypto::ProveBackupStore(f.backupAccess(f.number)));
        ASSERT_FALSE(f.prompter.texts().empty());
        EXPECT_EQ(f.prompter.texts().front(),
                  said + "\n\n" + filecontents::kDamagedStoreEmptiedText);
    }
}

// No entries: nothing at all. The backup copy shown, no record, or a record whose backup number
// is not decimal digits: refused before any file is named. "11x" read as far as its digits go
// would name the neighbour's store.
TEST(RemoveAllFiles, DoesNothingWithoutEntriesAndRefusesTheBackupCopyOrADatabaseWithoutItsRecord) {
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

    f.prompter.clear();
    const auto neighbour = f.neighbourFiles();
    const std::string record = f.database + "*";
    f.writeIndex(crypto::TransformDatabaseIndexText(f.indexText(), [&](std::string_view line) {
        if (!line.starts_with(record))
            return std::string(line);
        const size_t kind = line.find('\x7F') + 1;
        return std::string(line.substr(0, kind)) + std::to_string(f.neighbourNumber) + "x" +
               std::string(line.substr(line.find('\x7F', kind)));
    }));
    // A backup number with garbage behind it is no number, so the record does not read whole:
    // it is never read as the neighbour's number, and the index is named damaged, its copy
    // offered as start-up offers it.
    const std::string question =
        session::DatabaseIndexRepairUnder(f.indexPath, f.key, crypto::IndexIv()).question;
    f.prompter.queue(ui::Answer::No);
    EXPECT_EQ(RemoveAllFiles(f.context()).end, RemoveEnd::Failed);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{question});
    EXPECT_EQ(f.listedNames().size(), f.files.size());
    EXPECT_EQ(f.neighbourFiles(), neighbour);
}

// Rows are named by line number and must still show their path and digest: rows on page 2, the
// first and last rows of a page, a damaged line, "a.txt" beside "a.txt.bak", and a row whose line
// has changed under the list (a stale selection, a path differing only in case).
TEST(RemoveSelectedFiles, TakesEachRowsOwnLineOnlyWhileItStillShowsThatRow) {
    RemovalFixture f;
    // Whether adds make copies has no say: a copy left for a removed path would be found first if
    // the path were added again.
    f.setConfig(session::Setting::BackupListedFiles, "0");
    // Lines: 0 notes.txt, 1 notes.txt.bak, 2 a.txt, 3 a.txt.bak, 4 README, 5 tool.exe,
    // 6 report.TXT, 7 index.dat, then a damaged line.
    const std::string damaged = "damaged line without fields";
    f.writeDatabase(f.database, f.databaseText(f.database) + damaged + "\r\n");
    f.recordDatabaseSeal(f.database);
    const std::vector<std::string> lines = Lines(f.databaseText(f.database));
    const auto rowOf = [&](int64_t line) {
        const filecontents::FileContentsEntry shown =
            filecontents::ListedEntryOf(lines[size_t(line)]);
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
    f.expectLeft({"data/notes.txt", "data/a.txt", "data/tool.exe"});
    EXPECT_EQ(f.prompter.texts(),
              std::vector<std::string>{"4 files successfuly removed from the database."});
}

// A path listed on two lines has one copy: removing one line keeps it for the other, and a restore
// through the line left puts the file back.
TEST(RemoveSelectedFiles, ALineLeftForTheSamePathKeepsItsCopy) {
    RemovalFixture f;
    const std::vector<std::string> lines = Lines(f.databaseText(f.database));
    f.writeDatabase(f.database, f.databaseText(f.database) + lines[2] + "\r\n");
    f.recordDatabaseSeal(f.database);
    const filecontents::FileContentsEntry twice = filecontents::ListedEntryOf(lines[2]);
    ASSERT_EQ(twice.path, f.path("data/a.txt"));

    const RemovalOutcome outcome =
        RemoveSelectedFiles(f.context(), {{2, twice.path, twice.digest}});
    EXPECT_EQ(outcome.removed, 1);
    std::vector<std::string> listed = RemovalFixture::Names();
    listed.erase(listed.begin() + 2);
    listed.push_back("data/a.txt");
    EXPECT_EQ(f.listedNames(), listed);
    EXPECT_EQ(f.copiedNames(), RemovalFixture::Names());
    EXPECT_TRUE(f.sealHolds());

    WriteFile(twice.path, "changed");
    RestoreRequest request;
    request.databasePath = f.database;
    request.filePath = twice.path;
    request.action = ChangedFileAction::Delete;
    request.expectedDigest = twice.digest;
    const RestoreOutcome restored =
        RestoreFileFromBackup(request, {f.storeContext, nullptr, nullptr, {}, {}});
    EXPECT_TRUE(restored.restored) << restored.reason;
    EXPECT_EQ(f.contentsOf("data/a.txt"), "a");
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

// Cancel in the first pass changes nothing; in the second it keeps the line in hand and every
// later line, and each entry still listed keeps its copy: at the first match, mid-way and at the
// last match.
TEST(Removal, CancelKeepsTheLineInHandAndEveryLaterLineWithTheirCopies) {
    struct Case {
        const char* name;
        const char* cancelAt; // the file shown when Cancel is pressed; none: in the first pass
        std::vector<std::string> gone;
        std::string summary;
    };
    const std::string none = "There are no files\n\n -Type 'TXT'\n\n in the database to remove.";
    const std::vector<Case> cases{
        {"first pass", nullptr, {}, ""},
        {"first match", "data/notes.txt", {}, none},
        {"mid-way",
         "data/a.txt",
         {"data/notes.txt"},
         "1 File\n\n -Type 'TXT'\n\n successfully removed from the database."},
        {"last match",
         "database/report.TXT",
         {"data/notes.txt", "data/a.txt"},
         "2 Files\n\n -Type 'TXT'\n\n successfully removed from the database."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalFixture f;
        const auto before = f.everyFile();
        bool pressed = false;
        if (c.cancelAt)
            f.window.onPump = [&] {
                if (!pressed && f.window.text(ui::progress_ids::kFile) == f.path(c.cancelAt)) {
                    pressed = true;
                    f.window.pressCancel();
                }
            };
        else
            f.window.cancelAfterPumps(4);

        const RemovalOutcome outcome = f.removeType();

        EXPECT_EQ(outcome.removed, int64_t(c.gone.size()));
        f.expectLeft(c.gone);
        if (c.gone.empty()) { // the database and its store stay as they were
            auto found = f.everyFile();
            auto kept = before;
            for (auto* files : {&found, &kept}) // the seal and backup database copy are renewed
                std::erase_if(*files, [](const auto& file) {
                    return file.first.find("Database Index") != std::string::npos ||
                           file.first.ends_with("~");
                });
            EXPECT_EQ(found, kept) << RemovalFixture::Differences(found, kept);
        }
        if (!c.cancelAt) {
            EXPECT_EQ(outcome.end, RemoveEnd::Cancelled);
            EXPECT_EQ(f.everyFile(), before) << RemovalFixture::Differences(f.everyFile(), before);
            EXPECT_TRUE(f.prompter.texts().empty());
        } else {
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{c.summary});
        }
        EXPECT_TRUE(f.window.finished());
    }
}

// The kept copies are moved while the first pass runs; a store that has changed by the time the
// rebuild comes (here a copy added in the second pass) is rebuilt from what it holds then. The
// plain copy of an empty file adds a line to the index and no byte to the Backup File, so only
// the index tells that the store changed.
TEST(Removal, AStoreChangedDuringThePassesIsRebuiltAsItStandsThen) {
    struct Case {
        const char* what;
        std::string added; // a file below srv whose copy goes in
        bool made;         // made empty for the case, listed nowhere
    };
    for (const Case& c : {Case{"a copy with bytes", "data/a.txt.bak", false},
                          Case{"the plain copy of an empty file", "data/empty", true}}) {
        SCOPED_TRACE(c.what);
        RemovalFixture f;
        if (c.made)
            WriteFile(f.path(c.added), "");
        bool added = false;
        f.window.onPump = [&] {
            if (!added && f.window.text(ui::progress_ids::kFile) == f.path("database/report.TXT")) {
                added = true;
                StoreBackupCopy(f.backupAccess(f.number), f.path(c.added), 'N');
            }
        };

        const RemovalOutcome outcome = f.removeType();

        ASSERT_TRUE(added);
        EXPECT_EQ(outcome.end, RemoveEnd::Removed);
        EXPECT_EQ(outcome.removed, 3);
        EXPECT_EQ(f.prompter.texts(),
                  std::vector<std::string>{
                      "3 Files\n\n -Type 'TXT'\n\n successfully removed from the database."});
        std::vector<std::string> left = RemovalFixture::Names();
        std::erase_if(left, [](const std::string& name) {
            return name == "data/notes.txt" || name == "data/a.txt" ||
                   name == "database/report.TXT";
        });
        EXPECT_EQ(f.listedNames(), left);
        left.push_back(c.added);
        EXPECT_EQ(f.copiedNames(), left);
        for (const std::string& name : left)
            EXPECT_EQ(f.restored(name), f.contentsOf(name)) << name;
        EXPECT_EQ(f.storeLength(), f.keptStoredLengths());
        EXPECT_TRUE(f.sealHolds());
    }
}

// A write refused anywhere below the installation (the journal, the new database, the new Backup
// Index, the new Database Index), at every point in turn: no stored file changes, no temporary is
// left, and the message names the cause. A copy moved by the kernel does not pass through here;
// the tmpfs cases fill the disk for it.
TEST(Removal, AWriteRefusedAnywhereLeavesEveryFileAsItWas) {
    RemovalFixture f;
    const auto before = f.everyFile();
    int failures = 0;
    for (uint64_t allowed = 0;; allowed += 61) {
        SCOPED_TRACE(allowed);
        f.prompter.clear();
        RemovalOutcome outcome;
        {
            FailingStore full(f.installFolder, allowed);
            outcome = f.removeType();
        }
        if (outcome.end == RemoveEnd::Removed)
            break;
        ++failures;
        EXPECT_EQ(outcome.end, RemoveEnd::Failed);
        ASSERT_EQ(f.everyFile(), before);
        ASSERT_EQ(f.prompter.texts().size(), 1u);
        EXPECT_TRUE(f.prompter.texts()[0].starts_with("No files were removed from " + f.database +
                                                      ".\nReason: DiskFull."))
            << f.prompter.texts()[0];
    }
    EXPECT_GT(failures, 3);
    f.expectLeft({"data/notes.txt", "data/a.txt", "database/report.TXT"});
}

// A full disk where the new Backup File is written, and where the new database is written.
TEST(Removal, AFullDiskLeavesEveryFileAsItWas) {
    for (const bool backupFolder : {true, false}) {
        SCOPED_TRACE(backupFolder ? "backup folder" : "database folder");
        RemovalFixture f;
        const std::string folder = backupFolder ? f.backupFolder : f.databaseFolder;
        std::map<std::string, std::string> held;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            held[entry.path().filename()] = platform::ReadWholeFile(entry.path());
        TmpfsMount disk(folder, "size=256k");
        if (!disk.mounted())
            GTEST_SKIP() << "tmpfs needs root";
        for (const auto& [name, bytes] : held)
            WriteFile(folder + "/" + name, bytes);
        // Fill the disk, then give back room for the journal but not for the new files.
        const std::string filler = folder + "/filler";
        {
            const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            const std::string block(4096, 'f');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            ::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - (backupFolder ? 8192 : 0));
            ::close(fd);
        }
        const auto before = f.everyFile();
        f.prompter.clear();
        // A copy too large for the room left.
        const RemovalOutcome outcome = f.removeType("EXE");
        EXPECT_EQ(outcome.end, RemoveEnd::Failed);
        EXPECT_EQ(f.everyFile(), before);
        ASSERT_EQ(f.prompter.texts().size(), 1u);
        EXPECT_TRUE(f.prompter.texts()[0].starts_with("No files were removed from " + f.database +
                                                      ".\nReason: DiskFull."))
            << f.prompter.texts()[0];
    }
}

// A crash right after the journal says "commit": the next start puts the new files in place. A
// crash right before: the next start removes what was prepared and the old files stand. Neither
// leaves a plain copy of the database behind.
TEST(Removal, ACrashAroundTheJournalLeavesTheOldOrTheNewFilesOnceStartUpHasRun) {
    for (const CrashPoint point :
         {CrashPoint::BeforeCommitJournal, CrashPoint::AfterCommitJournal}) {
        const bool after = point == CrashPoint::AfterCommitJournal;
        SCOPED_TRACE(after ? "after" : "before");
        RemovalFixture f;
        const auto before = f.everyFile();
        const std::string firstLine = Lines(f.databaseText(f.database)).front();
        EXPECT_TRUE(EndsKilled([&] {
            g_crash = point;
            f.removeType();
        }));
        EXPECT_EQ(crypto::CompletePendingCommit(f.backupFolder),
                  after ? crypto::PendingCommit::Completed : crypto::PendingCommit::RolledBack);
        if (after) {
            f.expectLeft({"data/notes.txt", "data/a.txt", "database/report.TXT"});
        } else {
            // The journal's own temporary, cut off before its rename, is all that is new.
            auto found = f.everyFile();
            std::erase_if(found, [](const auto& file) {
                return file.first.starts_with("inst/Backup Files/.dz");
            });
            EXPECT_EQ(found, before);
        }
        EXPECT_TRUE(PlainCopiesUnder(f.root, firstLine).empty());
        EXPECT_TRUE(PlainCopiesUnder(f.root, f.database + "*0\x7F").empty()); // the index's record
    }
}

// What bad input gets: a stored database that can't be decrypted or no longer matches its seal, a
// Backup Index that can't be decrypted, a Backup File shorter than its index: a message with the
// cause (naming the store), and nothing written.
TEST(Removal, DamagedStoredFilesStopItWithTheirCauseAndNothingWritten) {
    struct Case {
        const char* name;
        std::function<std::string(RemovalFixture&)> damage; // returns the message's start
    };
    const auto cutBy = [](const std::string& path, off_t bytes) {
        ::truncate(path.c_str(), static_cast<off_t>(platform::TryStat(path)->size) - bytes);
    };
    const std::vector<Case> cases{
        {"database not whole blocks",
         [&](RemovalFixture& f) {
             cutBy(f.database, 5);
             f.recordDatabaseSeal(f.database);
             return "No files were removed from " + f.database + ".\nReason: ";
         }},
        {"database changed since it was sealed",
         [](RemovalFixture& f) {
             Installation::Tamper(f.database);
             return f.database + " database file has been changed and no files can be removed "
                                 "from it!";
         }},
        {"backup index",
         [&](RemovalFixture& f) {
             const std::string index = crypto::BackupStoreOf(f.backupFolder, f.number).indexPath;
             cutBy(index, 3);
             return "No files were removed from " + f.database + ".\nReason: ";
         }},
        // One byte flipped in the index, 16 in front of the first digit of the first copy's
        // stored length: "16.00" reads "06.00", and the block before it is spoilt.
        {"a byte of the backup index flipped",
         [&](RemovalFixture& f) {
             const std::string index = crypto::BackupStoreOf(f.backupFolder, f.number).indexPath;
             const size_t digit = f.backupIndexText(f.number).find("\x7FN\x7F") + 3;
             std::string bytes = ReadFile(index);
             bytes[digit - 16] ^= '1' ^ '0';
             WriteFile(index, bytes);
             return "No files were removed from " + f.database + ".\n" + ui::DamagedFileText(index);
         }},
        // The Backup File no longer holds the copies its index lists, which the store's seal ties
        // to it: the Backup File is named, not the index.
        {"backup file short",
         [&](RemovalFixture& f) {
             cutBy(crypto::BackupStoreOf(f.backupFolder, f.number).filePath, 1);
             return "No files were removed from " + f.database + ".\n" +
                    ui::DamagedFileText(crypto::BackupStoreOf(f.backupFolder, f.number).filePath);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalFixture f;
        f.shownEntries = 8;
        const std::string expected = c.damage(f);
        const auto before = f.everyFile();
        const RemovalOutcome outcome = f.removeType();
        EXPECT_EQ(outcome.end, RemoveEnd::Failed);
        EXPECT_EQ(f.everyFile(), before);
        ASSERT_EQ(f.prompter.texts().size(), 1u);
        const std::string text = f.prompter.texts()[0];
        EXPECT_TRUE(text.starts_with(expected)) << text;
        EXPECT_EQ(text.find("Unknown."), std::string::npos) << text;
        EXPECT_EQ(text.find("Generic."), std::string::npos) << text;
    }
}

// A missing Backup File or Backup Index: the repair message, then the removal goes on with an
// empty store.
TEST(Removal, AMissingStoreFileIsRepairedAndTheRemovalGoesOnWithAnEmptyStore) {
    for (const bool file : {true, false}) {
        SCOPED_TRACE(file ? "Backup File" : "Backup Index");
        RemovalFixture f;
        const crypto::BackupStore store = crypto::BackupStoreOf(f.backupFolder, f.number);
        ::unlink((file ? store.filePath : store.indexPath).c_str());
        const RemovalOutcome outcome = f.removeType();
        EXPECT_EQ(outcome.removed, 3);
        EXPECT_EQ(f.listedNames().size(), f.files.size() - 3);
        EXPECT_TRUE(f.copiedNames().empty());
        EXPECT_EQ(f.storeLength(), 0u);
        EXPECT_EQ(f.prompter.texts(),
                  (std::vector<std::string>{
                      crypto::kMissingBackupFileMessage,
                      "3 Files\n\n -Type 'TXT'\n\n successfully removed from the database."}));
    }
}

// Listed paths holding CR, LF, 0x7F and "%" are matched and shown decoded, and their copies are
// found by the decoded path.
TEST(Removal, PathsWithLineBreaksSeparatorsAndPercentAreMatchedDecoded) {
    Installation inst;
    const std::string odd = inst.file("odd");
    MakeDirs(odd);
    const std::vector<std::string> files{odd + "/we%ird\r\nna\x7Fme.txt", odd + "/100%"};
    const std::string plain = inst.file("plain.txt");
    for (const std::string& path : files)
        WriteFile(path, "odd " + path);
    WriteFile(plain, "plain");
    const std::string db = inst.databasePath("odd");
    const int64_t number = inst.makeDatabase(
        session::Kind::FileContents, db,
        DatabaseContents().digesting({files[0], plain, files[1]}).withBackupStore('P'));
    const session::StoreContext store = inst.store();
    RecordingProgress window;
    RemovalContext context{
        {db, db},
        3,
        store,
        Installation::Copies(),
        [&](const std::string&) { return std::make_unique<RecordingProgressRef>(window); },
        nullptr,
        {}};
    ScriptedDialog dialog;
    AddCriteria chosen;
    chosen.location = odd;
    dialog.answers = {chosen};

    EXPECT_EQ(RunRemoveCommand(context, RemoveLocationCommand(), dialog.function()).removed, 2);
    EXPECT_EQ(window.textHistory().at(ui::progress_ids::kFile), files);
    EXPECT_EQ(Lines(inst.databaseText(db)).size(), 1u);
    const auto copies = crypto::ReadBackupIndex(inst.backupAccess(number));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].path, plain);
}

// A listed path that is now a FIFO, a device or a symlink to one is never opened, and one that is
// gone can't be read: each is told once, with its cause, and its entry stays.
TEST(Removal, FilesThatCantBeReadAreToldOnceAndStay) {
    Installation inst;
    const std::string fifo = inst.file("fifo.txt");
    const std::string link = inst.file("zero.txt");
    const std::string gone = inst.file("gone.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);
    std::vector<filecontents::FileContentsEntry> entries = Installation::Entries(4);
    const std::vector<std::string> paths{fifo, "/dev/null", link, gone};
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].path = paths[i];
    const std::string db = inst.databasePath("unreadable");
    inst.makeDatabase(session::Kind::FileContents, db,
                      DatabaseContents().listing(entries).withBackupStore(0));
    const std::string text = inst.databaseText(db);
    const session::StoreContext store = inst.store();
    RecordingProgress window;
    RemovalContext context{
        {db, db},
        4,
        store,
        {},
        [&](const std::string&) { return std::make_unique<RecordingProgressRef>(window); },
        nullptr,
        {}};
    ScriptedDialog dialog;
    AddCriteria chosen = RemoveContentsCommand().presets;
    chosen.text = "x";
    chosen.textOnly = false;
    dialog.answers = {chosen};

    EXPECT_EQ(RunRemoveCommand(context, RemoveContentsCommand(), dialog.function()).end,
              RemoveEnd::NoneRemoved);
    EXPECT_EQ(inst.databaseText(db), text);
    EXPECT_EQ(
        inst.prompter.texts(),
        (std::vector<std::string>{
            "Couldn't check " + fifo + "\nReason: InvalidFile.",
            "Couldn't check /dev/null\nReason: InvalidFile.",
            "Couldn't check " + link + "\nReason: InvalidFile.",
            "Couldn't check " + gone + "\nReason: FileNotFound.",
            "There are no files\n\n -Containing text: \"x\"\n\n in the database to remove."}));
}

// A time is compared as the list shows it: in the local time of its own date, with that date's
// summer time, and in 64 bits: a July entry still matches "At" its list time in January, and one
// past 2038 is compared like any other.
TEST(Removal, TimesAreComparedAsTheListShowsThem) {
    const ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    Installation inst;
    std::vector<filecontents::FileContentsEntry> entries = Installation::Entries(3);
    entries[0].modified = platform::FileTimeFromUnix(1404993600, 0);   // 10 July 2014, 12:00 UTC
    entries[1].modified = platform::FileTimeFromUnix(1389355200, 0);   // 10 January 2014, 12:00 UTC
    entries[2].modified = platform::FileTimeFromUnix(4102488000LL, 0); // 1 January 2100, 12:00 UTC
    const std::string db = inst.databasePath("times");
    inst.makeDatabase(session::Kind::FileContents, db,
                      DatabaseContents().listing(entries).withBackupStore(0));
    const session::StoreContext store = inst.store();
    RecordingProgress window;
    for (const auto& [moment, gone] : std::vector<std::pair<LocalMoment, std::string>>{
             {{2014, 7, 10, 14, 0, 0}, entries[0].path},
             {{2014, 1, 10, 13, 0, 0}, entries[1].path},
             {{2100, 1, 1, 13, 0, 0}, entries[2].path}}) {
        SCOPED_TRACE(gone);
        RemovalContext context{
            {db, db},
            int64_t(Lines(inst.databaseText(db)).size()),
            store,
            {},
            [&](const std::string&) { return std::make_unique<RecordingProgressRef>(window); },
            nullptr,
            {}};
        AddCriteria chosen = RemoveTimeCommand(LocalNow()).presets;
        chosen.timeKind = TimeKind::Modified;
        chosen.timeTest = TimeTest::At;
        chosen.firstMoment = moment;
        ScriptedDialog dialog;
        dialog.answers = {chosen};
        EXPECT_EQ(
            RunRemoveCommand(context, RemoveTimeCommand(LocalNow()), dialog.function()).removed, 1);
        EXPECT_EQ(inst.databaseText(db).find(gone), std::string::npos);
    }
}

// The first bar takes its place from the count of removed entries over the matches, so it moves
// even with more matches than it has steps; the count shown is what is removed.
TEST(Removal, TheBarMovesWithMoreMatchesThanItHasSteps) {
    Installation inst;
    const std::string db = inst.databasePath("large");
    const int count = 70000;
    inst.makeDatabase(session::Kind::FileContents, db,
                      DatabaseContents().listing(Installation::Entries(count)).withBackupStore(0));
    const session::StoreContext store = inst.store();
    RecordingProgress window;
    RemovalContext context{
        {db, db},
        count,
        store,
        {},
        [&](const std::string&) { return std::make_unique<RecordingProgressRef>(window); },
        nullptr,
        {}};
    ScriptedDialog dialog;
    AddCriteria chosen = RemoveSizeCommand().presets;
    chosen.sizeTest = SizeTest::LargerThan;
    dialog.answers = {chosen};

    EXPECT_EQ(RunRemoveCommand(context, RemoveSizeCommand(), dialog.function()).removed, count);
    const std::vector<int64_t>& positions = window.positions();
    ASSERT_EQ(positions.size(), size_t(count) + 1);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions[size_t(count) / 2], ui::kProgressUpper / 2);
    EXPECT_EQ(positions.back(), ui::kProgressUpper);
    EXPECT_EQ(window.textHistory().at(ui::progress_ids::kFilesLeft)[size_t(count) - 1],
              std::to_string(count));
    EXPECT_EQ(window.text(ui::progress_ids::kFilesLeft), "0");
    EXPECT_TRUE(window.secondaryDisabled()); // the store holds no copies
    EXPECT_TRUE(inst.databaseText(db).empty());
}

} // namespace
} // namespace testsupport
