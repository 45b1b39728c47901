#include "store/OpenForWork.h"

#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "filecontents/check/CheckEngine.h"
#include "filecontents/remove/RemovalRun.h"
#include "platform/FileError.h"
#include "platform/RecordText.h"
#include "session/ConfigValues.h"
#include "session/PasswordCheck.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingCheckObserver.h"
#include "support/RecordingProgress.h"
#include "support/RecordingSoundPlayer.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using store::OpenNeeds;
using store::OpenStop;
using testsupport::DatabaseContents;
using testsupport::Installation;

std::string NameOf(OpenStop stop) {
    switch (stop) {
    case OpenStop::NoBackupFolder:
        return "NoBackupFolder";
    case OpenStop::NoRecord:
        return "NoRecord";
    case OpenStop::IndexDamaged:
        return "IndexDamaged";
    case OpenStop::NoBackupNumber:
        return "NoBackupNumber";
    case OpenStop::SealBroken:
        return "SealBroken";
    case OpenStop::FileError:
        return "FileError";
    }
    return "?";
}

// The database's record with field 2 (its backup number) written as given.
void WriteNumberField(Installation& f, const std::string& db, const std::string& field) {
    const std::string first = platform::EscapeRecordText(db) + "*";
    f.writeIndex(crypto::TransformDatabaseIndexText(f.indexText(), [&](std::string_view line) {
        if (!line.starts_with(first))
            return std::string(line);
        const size_t kind = line.find('\x7F') + 1;
        return std::string(line.substr(0, kind)) + field +
               std::string(line.substr(line.find('\x7F', kind)));
    }));
}

constexpr const char* kAddedLine = "/data/added.txt|7|x\r\n";

// What the rows write for the question the password test asks at start-up of a damaged index
// whose copy the key opens.
constexpr const char* kDamagedIndex = "(the damaged-index question)";

// A commit that had reached its renames when it was cut short: the database's new version is in
// place, the index re-sealed for it is still beside the index, and the journal says "commit".
void LeaveCommitPending(Installation& f, const std::string& db) {
    const std::string index = f.indexAccess().indexPath;
    std::string newDatabase;
    std::map<std::string, std::string> pending; // the other prepared files, by target
    {
        crypto::PreparedCommit commit(f.backupFolder);
        commit.plan({db, index});
        crypto::EncryptFromMemory(crypto::PreparedCommit::preparedPath(db),
                                  f.databaseText(db) + kAddedLine, f.key, crypto::DatabaseIv(db));
        commit.prepared(db);
        // The store's seal follows the database's commit with the index.
        crypto::PrepareDatabaseIndexReseal(f.indexAccess(), db, commit);
        newDatabase = testsupport::ReadFile(crypto::PreparedCommit::preparedPath(db));
        for (const std::string& target : commit.preparedTargets())
            if (target != db)
                pending[target] =
                    testsupport::ReadFile(crypto::PreparedCommit::preparedPath(target));
    } // never committed: what it prepared is removed
    testsupport::WriteFile(db, newDatabase);
    std::string journal = "commit\n" + db + "\n";
    for (const auto& [target, bytes] : pending) {
        testsupport::WriteFile(crypto::PreparedCommit::preparedPath(target), bytes);
        journal += target + "\n";
    }
    testsupport::WriteFile(crypto::CommitJournalPath(f.backupFolder), journal);
}

struct Row {
    const char* name;
    std::function<void(Installation&, const std::string& db)> damage;
    std::vector<std::string> told;  // what the teller heard; empty: the database was opened
    std::vector<std::string> shown; // what the store's prompter showed on its own
    // How the check and the removal end, then what each shows, in its own words.
    std::vector<std::string> check;
    std::vector<std::string> removal;
};

std::vector<Row> Rows(const std::string& db) {
    const std::string lvdn = crypto::MissingFileMessage("LVDN");
    const std::string endOfFile = platform::FileCauseName(platform::kCauseEndOfFile);
    const std::string notFound = platform::FileCauseName(platform::kCauseFileNotFound);
    const std::string checkNoRecord =
        db + " has no record in the Database Index, so the digest its files were recorded with is "
             "unknown and it cannot be checked.";
    const std::string removalNoRecord =
        "The database " + db + " has no record in the Database Index.\n\nNo files were removed.";
    const std::string removed = "2 files successfully removed from the database.";
    return {
        {"opens",
         [](Installation&, const std::string&) {},
         {},
         {},
         {"Completed"},
         {"Removed", removed}},
        {"no Database Index",
         [](Installation& f, const std::string&) { platform::RemoveIfExists(f.indexPath); },
         {"NoRecord"},
         {lvdn},
         {"NoRecord", checkNoRecord}, // the check reads the index quietly
         {"Failed", lvdn, removalNoRecord}},
        {"no record",
         [](Installation& f, const std::string&) { f.writeIndex(""); },
         {"NoRecord"},
         {},
         {"NoRecord", checkNoRecord},
         {"Failed", removalNoRecord}},
        // A number not written as the record writes it is no number, and a record holding one
        // does not read whole: the index is damaged, said with the offer of its last good copy
        // (kDamagedIndex), never a database without a record.
        {"number with a leading zero",
         [](Installation& f, const std::string& db) { WriteNumberField(f, db, "001"); },
         {"IndexDamaged"},
         {kDamagedIndex},
         {"IndexDamaged", kDamagedIndex},
         {"Failed", kDamagedIndex}},
        {"number with a trailing blank",
         [](Installation& f, const std::string& db) { WriteNumberField(f, db, "1 "); },
         {"IndexDamaged"},
         {kDamagedIndex},
         {"IndexDamaged", kDamagedIndex},
         {"Failed", kDamagedIndex}},
        {"negative number",
         [](Installation& f, const std::string& db) { WriteNumberField(f, db, "-1"); },
         {"IndexDamaged"},
         {kDamagedIndex},
         {"IndexDamaged", kDamagedIndex},
         {"Failed", kDamagedIndex}},
        {"a byte flipped in the record",
         [](Installation& f, const std::string& db) { f.spoilIndexRecord(db); },
         {"IndexDamaged"},
         {kDamagedIndex},
         {"IndexDamaged", kDamagedIndex},
         {"Failed", kDamagedIndex}},
        {"seal broken",
         [](Installation&, const std::string& db) { Installation::Tamper(db); },
         {"SealBroken"},
         {},
         {"SealChanged", db + " database file has been changed and cannot be checked!"},
         {"Failed", db + " database file has been changed and no files can be removed from it!"}},
        // The seal is tested before the copy is read: a broken one is told, not the copy's error.
        {"seal broken and not whole cipher blocks",
         [](Installation&, const std::string& db) {
             testsupport::WriteFile(db, testsupport::ReadFile(db) + "12345");
         },
         {"SealBroken"},
         {},
         {"SealChanged", db + " database file has been changed and cannot be checked!"},
         {"Failed", db + " database file has been changed and no files can be removed from it!"}},
        {"database file missing",
         [](Installation&, const std::string& db) { platform::RemoveIfExists(db); },
         {"FileError " + notFound},
         {},
         {"throws " + notFound},
         {"Failed", "No files were removed from " + db + ".\n" + ui::ReasonText(notFound, db)}},
        {"commit left pending", LeaveCommitPending, {}, {}, {"Completed"}, {"Removed", removed}},
        // Sealed as it stands, but not whole cipher blocks: it cannot be decrypted.
        {"damaged plain copy",
         [](Installation& f, const std::string& db) {
             testsupport::WriteFile(db, testsupport::ReadFile(db) + "12345");
             crypto::UpdateDatabaseIndexDigest(f.indexAccess(), db);
         },
         {"FileError " + endOfFile},
         {},
         {"throws " + endOfFile}, // the list view shows it
         {"Failed", "No files were removed from " + db + ".\n" + ui::ReasonText(endOfFile, db)}},
        {"no backup folder",
         [](Installation& f, const std::string&) {
             f.setConfig(std::string(session::FolderValueName(session::Folder::BackupFiles)),
                         "relative");
         },
         {},
         {"Registry error."},
         {"NoSettings", "Registry error."},
         {"Failed", "Registry error."}},
    };
}

// The installation of one row: a database of two entries and its backup store, then the row's
// damage.
struct RowFixture : Installation {
    const std::string db = databasePath("stock.dat");
    int64_t number = 0;

    explicit RowFixture(const Row& row) {
        number =
            makeDatabase(session::Kind::FileContents, db,
                         DatabaseContents().listing(Installation::Entries(2)).withBackupStore(0));
        row.damage(*this, db);
        prompter.clear();
        damagedIndexQuestion =
            session::DatabaseIndexRepairUnder(indexPath, key, crypto::IndexIv()).question;
    }

    // What the prompter showed, the question of a damaged index written kDamagedIndex.
    std::vector<std::string> shown() const {
        std::vector<std::string> texts = prompter.texts();
        for (std::string& text : texts)
            if (!damagedIndexQuestion.empty() && text == damagedIndexQuestion)
                text = kDamagedIndex;
        return texts;
    }

    std::string damagedIndexQuestion; // empty where the index is not damaged
};

std::string NameOf(filecontents::CheckResult::End end) {
    using End = filecontents::CheckResult::End;
    switch (end) {
    case End::NothingListed:
        return "NothingListed";
    case End::NoSettings:
        return "NoSettings";
    case End::NoRecord:
        return "NoRecord";
    case End::IndexDamaged:
        return "IndexDamaged";
    case End::SealChanged:
        return "SealChanged";
    case End::Completed:
        return "Completed";
    case End::Cancelled:
        return "Cancelled";
    }
    return "?";
}

std::string NameOf(filecontents::RemoveEnd end) {
    using End = filecontents::RemoveEnd;
    switch (end) {
    case End::NotRun:
        return "NotRun";
    case End::Cancelled:
        return "Cancelled";
    case End::Removed:
        return "Removed";
    case End::NoneRemoved:
        return "NoneRemoved";
    case End::Failed:
        return "Failed";
    }
    return "?";
}

// A check that reports to a recording observer; its dialogs are never reached.
struct NoDialogs : filecontents::CheckDialogs {
    filecontents::ChangeAction showChangedFile(const filecontents::ChangedFileDetails&) override {
        ADD_FAILURE() << "a dialog was shown";
        return {};
    }
    filecontents::ChangedFileAction
    chooseRestoreAction(const filecontents::RestoreChoice&) override {
        ADD_FAILURE() << "a dialog was shown";
        return {};
    }
    void showSummary(const filecontents::CheckSummary&) override {}
};

// What the prompter showed, with the database's path (a temporary folder's) written "DB".
void AppendShown(RowFixture& f, std::vector<std::string>& seen) {
    for (std::string text : f.shown()) {
        for (size_t at = text.find(f.db); at != std::string::npos; at = text.find(f.db, at))
            text.replace(at, f.db.size(), "DB");
        seen.push_back(text);
    }
}

std::vector<std::string> CheckOf(RowFixture& f) {
    NoDialogs dialogs;
    testsupport::RecordingSoundPlayer sound;
    testsupport::RecordingCheckObserver<filecontents::FileContentsChange> observer;
    filecontents::CheckEngine engine(filecontents::CheckEnvironment{
        f.store(), f.settings, dialogs, sound, {}, {}, nullptr, nullptr, {}});
    std::vector<std::string> seen;
    try {
        seen.push_back(NameOf(
            engine
                .run(
                    f.db, filecontents::kCountFromDatabase,
                    [&](filecontents::CheckStart&) {
                        return std::make_unique<
                            testsupport::ForwardingCheckObserver<filecontents::FileContentsChange>>(
                            observer);
                    })
                .end));
    } catch (const platform::FileError& error) {
        seen.push_back("throws " + std::string(error.causeName()));
    }
    AppendShown(f, seen);
    return seen;
}

std::vector<std::string> RemovalOf(RowFixture& f) {
    const session::StoreContext store = f.store();
    const filecontents::RemovalContext context{
        {f.db, f.db},
        2,
        store,
        Installation::Copies(),
        [](const std::string&) { return std::make_unique<testsupport::RecordingProgress>(); },
        nullptr,
        {}};
    std::vector<std::string> seen{NameOf(filecontents::RemoveAllFiles(context).end)};
    AppendShown(f, seen);
    return seen;
}

// Every way the open step stops, each told once and in its order, and the database it opens:
// record, backup number and plain copy, after a commit left pending is finished.
TEST(OpenForWork, TellsWhyItStopsOrOpensTheDatabaseAsItStands) {
    for (const Row& row : Rows("")) {
        SCOPED_TRACE(row.name);
        RowFixture f(row);
        const std::string& db = f.db;
        std::vector<std::string> told;
        const std::optional<store::OpenedDatabase> opened = store::OpenForWork(
            f.store(), db, OpenNeeds{.backupNumber = true, .copy = OpenNeeds::Copy::Change},
            [&](OpenStop stop, const platform::FileError* error) {
                told.push_back(NameOf(stop) + (error ? std::string(" ") + error->causeName() : ""));
                if (error) {
                    EXPECT_EQ(error->path(), db);
                }
            });
        EXPECT_EQ(told, row.told);
        EXPECT_EQ(f.shown(), row.shown);
        EXPECT_FALSE(platform::TryStat(crypto::DatabaseWorkingCopyName(db)))
            << "no plain copy on the disk";
        if (!row.told.empty() || !row.shown.empty()) {
            EXPECT_FALSE(opened);
            continue;
        }
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->path, db);
        EXPECT_EQ(opened->backupFolder, f.backupFolder);
        ASSERT_TRUE(opened->record);
        EXPECT_EQ(opened->backupNumber, f.number);
        ASSERT_TRUE(opened->stored);
        EXPECT_EQ(opened->stored->readAll(), f.databaseText(db));
        EXPECT_EQ(opened->stored->readAll().ends_with(kAddedLine),
                  std::string(row.name) == "commit left pending");
        EXPECT_FALSE(platform::TryStat(crypto::CommitJournalPath(f.backupFolder)));
    }
}

// The check and the removal open through the step, each saying why not in its own words: the
// same record refused alike by both, a broken seal, a pending commit finished before either reads.
TEST(OpenForWork, TheCheckAndTheRemovalTellItInTheirOwnWords) {
    for (const Row& row : Rows("DB")) {
        SCOPED_TRACE(row.name);
        {
            RowFixture f(row);
            EXPECT_EQ(CheckOf(f), row.check) << "check";
        }
        RowFixture f(row);
        EXPECT_EQ(RemovalOf(f), row.removal) << "removal";
    }
}

// Without a record asked for, a database the index does not know opens (it has no seal to fail);
// one whose record it knows is still held to its seal.
TEST(OpenForWork, ADatabaseWithoutARecordHasNoSealToFailUnlessARecordIsNeeded) {
    Installation f;
    const std::string db = f.databasePath("stock.dat");
    f.makeDatabase(session::Kind::FileContents, db,
                   DatabaseContents().listing(Installation::Entries(2)));
    Installation::Tamper(db);
    const OpenNeeds noRecordNeeded{.record = false, .copy = OpenNeeds::Copy::None};
    std::vector<OpenStop> told;
    const auto tell = [&](OpenStop stop, const platform::FileError*) { told.push_back(stop); };
    EXPECT_FALSE(store::OpenForWork(f.store(), db, noRecordNeeded, tell));
    EXPECT_EQ(told, std::vector<OpenStop>{OpenStop::SealBroken});

    // A record that does not read whole may still be the database's: it is no database without
    // a record, and never opened as one.
    WriteNumberField(f, db, "001");
    told.clear();
    f.prompter.queue(ui::Answer::No);
    EXPECT_FALSE(store::OpenForWork(f.store(), db, noRecordNeeded, tell));
    EXPECT_EQ(told, std::vector<OpenStop>{OpenStop::IndexDamaged});

    f.writeIndex("");
    told.clear();
    const auto opened = store::OpenForWork(f.store(), db, noRecordNeeded, tell);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->record);
    EXPECT_FALSE(opened->stored) << "nothing decrypted for Copy::None";
    EXPECT_TRUE(told.empty());
}

// The damaged journal of a commit left pending is named as itself: never taken for a damaged
// index (no copy of the index is offered), and nothing it names is renamed or removed.
TEST(OpenForWork, ADamagedJournalIsNamedAsItselfAndChangesNothing) {
    Installation f;
    const std::string db = f.databasePath("stock.dat");
    f.makeDatabase(session::Kind::FileContents, db,
                   DatabaseContents().listing(Installation::Entries(2)));
    LeaveCommitPending(f, db);
    const std::string journal = crypto::CommitJournalPath(f.backupFolder);
    std::string text = testsupport::ReadFile(journal);
    text[1] ^= 0x01; // "commit" no more
    testsupport::WriteFile(journal, text);
    const std::string index = f.indexAccess().indexPath;
    const std::vector<std::string> files{db, index, crypto::PreparedCommit::preparedPath(index),
                                         journal};
    std::vector<std::string> before;
    for (const std::string& file : files)
        before.push_back(testsupport::ReadFile(file));
    f.prompter.clear();

    std::vector<OpenStop> told;
    try {
        store::OpenForWork(
            f.store(), db, OpenNeeds{},
            [&](OpenStop stop, const platform::FileError*) { told.push_back(stop); });
        ADD_FAILURE() << "opened on a damaged journal";
    } catch (const ui::DamagedFile& damaged) {
        EXPECT_EQ(damaged.path(), journal);
    }
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(f.prompter.texts().empty()) << f.prompter.texts().front();
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(platform::TryStat(files[i]) ? testsupport::ReadFile(files[i]) : "(removed)",
                  before[i])
            << files[i];
}

// A companion is opened only with its database, once it has passed: a database that stops opens
// none. One that can't be taken is named, and with no copy to stand in it is left out.
TEST(OpenForWork, OpensTheCompanionsOnlyWithTheDatabase) {
    Installation f;
    const std::string db = f.databasePath("dirs");
    f.makeDatabase(session::Kind::FileContents, db,
                   DatabaseContents().listing(Installation::Entries(1)));
    const std::string list = db + "d";
    crypto::EncryptFromMemory(list, "/a\r\n", f.key, crypto::IndexIv());
    std::vector<std::string> seen;
    bool damaged = false;
    OpenNeeds needs{.sealTest = true};
    needs.companions.lists.push_back({list, crypto::IndexIv(),
                                      [&](std::string_view text, const std::string& path) {
                                          if (damaged)
                                              throw ui::DamagedFile(path);
                                          seen.push_back(path + " " + std::string(text));
                                      },
                                      [&] { seen.push_back("left out"); }});
    const auto open = [&] { return store::OpenForWork(f.store(), db, needs, {}).has_value(); };

    EXPECT_TRUE(open());
    EXPECT_EQ(seen, std::vector<std::string>{list + " /a\r\n"});
    damaged = true;
    seen.clear();
    EXPECT_TRUE(open());
    EXPECT_EQ(seen, std::vector<std::string>{"left out"});
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{ui::DamagedFileText(list)});

    Installation::Tamper(db);
    seen.clear();
    f.prompter.clear();
    EXPECT_FALSE(open());
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(f.prompter.texts().empty());
}

// The caller's first work with the copy runs while the seal is digested, where the seal is tested
// and no companion comes first; what it throws is told only when the seal holds.
TEST(OpenForWork, TheFirstWorkWithTheCopyRunsWhileTheSealIsTested) {
    const std::string invalid =
        std::string("FileError ") + platform::FileCauseName(platform::kCauseInvalidFile);
    const struct {
        const char* name;
        bool sealTest;
        bool companion;
        bool tampered;
        bool workFails;
        bool runs;                     // the work ran in the open step
        std::vector<std::string> told; // empty: opened
    } cases[] = {
        {"sealed", true, false, false, false, true, {}},
        {"its work fails", true, false, false, true, true, {invalid}},
        {"the seal broken first", true, false, true, true, true, {"SealBroken"}},
        {"a companion first", true, true, false, false, false, {}},
        {"no seal test", false, false, false, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation f;
        const std::string db = f.databasePath("taken");
        f.makeDatabase(session::Kind::FileContents, db,
                       DatabaseContents().listing(Installation::Entries(2)));
        const std::string text = f.databaseText(db);
        if (c.tampered)
            Installation::Tamper(db);
        OpenNeeds needs{.sealTest = c.sealTest};
        if (c.companion) {
            const std::string list = db + "d";
            crypto::EncryptFromMemory(list, "/a\r\n", f.key, crypto::IndexIv());
            needs.companions.lists.push_back(
                {list, crypto::IndexIv(), [](std::string_view, const std::string&) {}, [] {}});
        }
        std::optional<std::string> taken;
        needs.alongsideSeal = [&](store::OpenedDatabase& opened) {
            taken = opened.stored->readAll();
            if (c.workFails)
                platform::ThrowFileCause(platform::kCauseInvalidFile, db);
        };
        std::vector<std::string> told;
        const std::optional<store::OpenedDatabase> opened = store::OpenForWork(
            f.store(), db, needs, [&](OpenStop stop, const platform::FileError* error) {
                told.push_back(NameOf(stop) + (error ? std::string(" ") + error->causeName() : ""));
            });
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(taken.has_value(), c.runs);
        if (taken && !c.tampered) {
            EXPECT_EQ(*taken, text);
        }
        if (opened) {
            EXPECT_EQ(opened->alongsideSealRan, c.runs);
        }
    }
}

} // namespace
