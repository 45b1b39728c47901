#include "store/OpenForWork.h"

#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/RecordText.h"
#include "session/ConfigValues.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <functional>
#include <gtest/gtest.h>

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

// A commit that had reached its renames when it was cut short: the database's new version is in
// place, the index re-sealed for it is still beside the index, and the journal says "commit".
void LeaveCommitPending(Installation& f, const std::string& db) {
    const std::string index = f.indexAccess().indexPath;
    const std::string preparedIndex = crypto::PreparedCommit::preparedPath(index);
    std::string newDatabase, newIndex;
    {
        crypto::PreparedCommit commit(f.backupFolder);
        commit.plan({db, index});
        crypto::EncryptFromMemory(crypto::PreparedCommit::preparedPath(db),
                                  f.databaseText(db) + kAddedLine, f.key, crypto::DatabaseIv(db));
        commit.prepared(db);
        crypto::PrepareDatabaseIndexReseal(f.indexAccess(), db, commit);
        newDatabase = testsupport::ReadFile(crypto::PreparedCommit::preparedPath(db));
        newIndex = testsupport::ReadFile(preparedIndex);
    } // never committed: what it prepared is removed
    testsupport::WriteFile(db, newDatabase);
    testsupport::WriteFile(preparedIndex, newIndex);
    testsupport::WriteFile(crypto::CommitJournalPath(f.backupFolder),
                           "commit\n" + db + "\n" + index + "\n");
}

struct Row {
    const char* name;
    std::function<void(Installation&, const std::string& db)> damage;
    std::vector<std::string> told; // what the teller heard; empty: the database was opened
    std::vector<std::string> shown; // what the store's prompter showed on its own
};

std::vector<Row> Rows() {
    const std::string lvdn = crypto::MissingFileMessage("LVDN");
    return {
        {"opens", [](Installation&, const std::string&) {}, {}, {}},
        {"no Database Index",
         [](Installation& f, const std::string&) { platform::RemoveIfExists(f.indexPath); },
         {"NoRecord"},
         {lvdn}},
        {"no record", [](Installation& f, const std::string&) { f.writeIndex(""); }, {"NoRecord"},
         {}},
        // A number not written as the record writes it is no number, and a record holding one
        // does not read whole: no reader takes it for a store's number.
        {"number with a leading zero",
         [](Installation& f, const std::string& db) { WriteNumberField(f, db, "01"); },
         {"NoRecord"},
         {}},
        {"number with a trailing blank",
         [](Installation& f, const std::string& db) { WriteNumberField(f, db, "1 "); },
         {"NoRecord"},
         {}},
        {"negative number",
         [](Installation& f, const std::string& db) { WriteNumberField(f, db, "-1"); },
         {"NoBackupNumber"},
         {}},
        {"seal broken", [](Installation&, const std::string& db) { Installation::Tamper(db); },
         {"SealBroken"},
         {}},
        {"commit left pending", LeaveCommitPending, {}, {}},
        // Sealed as it stands, but not whole cipher blocks: it cannot be decrypted.
        {"damaged plain copy",
         [](Installation& f, const std::string& db) {
             testsupport::WriteFile(db, testsupport::ReadFile(db) + "12345");
             crypto::UpdateDatabaseIndexDigest(f.indexAccess(), db);
         },
         {"FileError " + std::string(platform::FileCauseName(platform::kCauseEndOfFile))},
         {}},
        {"no backup folder",
         [](Installation& f, const std::string&) {
             f.setConfig(std::string(session::FolderValueName(session::Folder::BackupFiles)),
                         "relative");
         },
         {},
         {"Registry error."}},
    };
}

// Every way the open step stops, each told once and in its order, and the database it opens:
// record, backup number and plain copy, after a commit left pending is finished.
TEST(OpenForWork, TellsWhyItStopsOrOpensTheDatabaseAsItStands) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        Installation f;
        const std::string db = f.databasePath("stock.dat");
        const int64_t number = f.makeDatabase(
            session::Kind::FileContents, db, DatabaseContents().listing(Installation::Entries(2)));
        row.damage(f, db);
        f.prompter.clear();

        std::vector<std::string> told;
        const std::optional<store::OpenedDatabase> opened = store::OpenForWork(
            f.store(), db,
            OpenNeeds{.backupNumber = true, .copy = OpenNeeds::Copy::Change},
            [&](OpenStop stop, const platform::FileError* error) {
                told.push_back(NameOf(stop) + (error ? std::string(" ") + error->causeName() : ""));
                if (error) {
                    EXPECT_EQ(error->path(), db);
                }
            });
        EXPECT_EQ(told, row.told);
        EXPECT_EQ(f.prompter.texts(), row.shown);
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
        EXPECT_EQ(opened->backupNumber, number);
        ASSERT_TRUE(opened->stored);
        EXPECT_EQ(opened->stored->readAll(), f.databaseText(db));
        EXPECT_EQ(opened->stored->readAll().ends_with(kAddedLine),
                  std::string(row.name) == "commit left pending");
        EXPECT_FALSE(platform::TryStat(crypto::CommitJournalPath(f.backupFolder)));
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

    f.writeIndex("");
    told.clear();
    const auto opened = store::OpenForWork(f.store(), db, noRecordNeeded, tell);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->record);
    EXPECT_FALSE(opened->stored) << "nothing decrypted for Copy::None";
    EXPECT_TRUE(told.empty());
}

} // namespace
