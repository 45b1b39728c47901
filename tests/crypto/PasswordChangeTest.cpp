#include "crypto/PasswordChange.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/KeyedSeal.h"
#include "crypto/PreparedCommit.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "session/PasswordChangeKinds.h"
#include "support/BackupCopies.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/DamagedFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using namespace crypto;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// A small installation: databases of three kinds with companions, a complete system with a
// directory component, two backup stores, a backup copy, schedule, logs, permissions and a saved
// report, all under the old key.
class PasswordChangeTest : public ::testing::Test {
protected:
    PasswordChangeTest() {
        for (const std::string& folder :
             {paths.backupFolder, paths.checkingScheduleFolder, paths.installFolder, db("")})
            testsupport::MakeDirs(folder);
        makeDatabase(filesDb, "entry one\r\nentry two\r\n");
        WriteFile(db("files~.fc"), ReadFile(filesDb)); // its backup copy
        makeDatabase(dirsDb, "folder\n");
        for (const char* suffix : {"d", "Bn", "a"})
            put(dirsDb + suffix, IndexIv(), std::string("companion ") + suffix + "\n");
        makeDatabase(csDb, "complete\n");
        makeDatabase(csDb + "D", "directory component\n");
        put(csDb + "Dd", IndexIv(), "component d\n");
        put(csDb + "Bn", IndexIv(), "component Bn\n"); // found through the fall-back names
        put(csDb + "a", IndexIv(), "component a\n");
        makeDatabase(permDb, "acl\n");
        put(CheckingSchedulePath(paths), ScheduleIv(), "schedule line\r\n");
        put(CheckingLogPath(paths), LogIv(), "log line\r\n");
        put(SessionLogPath(paths), LogIv(), "session line\r\n");
        put(ProgramPermissionsPath(paths), LogIv(), "permissions\r\n");
        EncryptFromMemory(report, "File Contents Report\r\n", oldKey, IndexIv());

        std::string index;
        index += record(filesDb, '0', "1");
        index += record(dirsDb, {}, "D");
        index += record(csDb, '3', "2");
        index += record(csDb + "D", {}, "D");
        index += record(permDb, {}, "P");
        EncryptFromMemory(DatabaseIndexPath(paths), index, oldKey, IndexIv());
        // Each store is sealed with the commit of its database as the index records it.
        for (const char letter : {kCopyPlain, kCopyEncrypted, kCopyPlain})
            backup(1, letter);
        backup(2, kCopyEncrypted);

        setup.paths = paths;
        session::FillPasswordChangeKinds(setup);
        setup.backupCopyName = [](const std::string& path) -> std::optional<std::string> {
            const auto dot = path.rfind('.');
            if (dot == std::string::npos)
                return path + "~";
            return path.substr(0, dot) + "~" + path.substr(dot);
        };
        setup.backupCharacter = "~";
        ui.prompter = &prompter;
        ui.beginProgress = [this](const std::string& text, int64_t count) {
            progressText = text;
            progressCount = count;
        };
        ui.pickReportFile = [this]() -> std::optional<std::string> {
            if (picks.empty())
                return std::nullopt;
            std::string path = picks.front();
            picks.erase(picks.begin());
            return path;
        };
    }

    std::string db(const std::string& name) { return dir.file("db/" + name); }

    void put(const std::string& path, const Iv& iv, const std::string& plain) {
        EncryptFromMemory(path, plain, oldKey, iv);
        stored.push_back({path, iv, plain});
    }
    void makeDatabase(const std::string& path, const std::string& plain) {
        put(path, DatabaseIv(path), plain);
    }
    std::string record(const std::string& path, std::optional<char> digit, const char* kind) {
        return FormatDatabaseIndexRecord(path, digit, kind, platform::FileTime{1},
                                         SealOfFile(path));
    }
    void backup(int64_t number, char letter) {
        const std::string source = dir.file("src/" + std::to_string(backedUp.size()));
        WriteFile(source, testsupport::RandomBytes(100 + 37 * backedUp.size(), number));
        if (!platform::TryStat(BackupFilePath(paths.backupFolder, number)))
            CreateBackupStore(
                paths.backupFolder, number, oldKey,
                RecordedDatabaseSeal(BackupStoreOf(paths.backupFolder, number), oldKey));
        testsupport::StoreBackupCopy({BackupStoreOf(paths.backupFolder, number), oldKey, nullptr},
                                     source, letter);
        backedUp.emplace_back(number, source);
    }

    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file())
                files[entry.path().string()] = ReadFile(entry.path().string());
        return files;
    }

    // Everything opens under the key: texts, the backup copy, the seals, the backup stores.
    void expectAllOpenWith(const FileKey& key) {
        for (const auto& file : stored)
            EXPECT_EQ(DecryptBytes(ReadFile(file.path), key, file.iv), file.plain) << file.path;
        EXPECT_EQ(DecryptBytes(ReadFile(db("files~.fc")), key, DatabaseIv(filesDb)),
                  "entry one\r\nentry two\r\n");
        const DatabaseIndexAccess index{DatabaseIndexPath(paths), key, IndexIv(),
                                        StoreCall{MissingInput::Throw, {}, nullptr, nullptr}};
        for (const std::string& path : {filesDb, dirsDb, csDb, csDb + "D", permDb})
            EXPECT_EQ(VerifyDatabaseSeal(index, path), SealState::Match) << path;
        for (const auto& [number, source] : backedUp) {
            const BackupStoreAccess access{BackupStoreOf(paths.backupFolder, number), key, nullptr};
            const auto location = FindBackupCopy(access, source);
            ASSERT_TRUE(location) << source;
            ExtractBackupCopy(access, *location, dir.file("restored"));
            EXPECT_EQ(ReadFile(dir.file("restored")), ReadFile(source));
            ::unlink(dir.file("restored").c_str());
        }
    }

    bool opensWith(const FileKey& key) const {
        return DecryptBytes(ReadFile(filesDb), key, DatabaseIv(filesDb)) ==
               "entry one\r\nentry two\r\n";
    }

    void expectNoLeftovers() const {
        for (const auto& [path, bytes] : snapshot())
            EXPECT_FALSE(path.ends_with(kRekeyedCopySuffix)) << path;
        EXPECT_FALSE(platform::TryStat(CommitJournalPath(paths.backupFolder)));
        EXPECT_FALSE(platform::TryStat(passwordJournal()));
    }

    std::string passwordJournal() const {
        return InFolder(paths.backupFolder, "Password Change Journal");
    }

    struct Stored {
        std::string path;
        Iv iv;
        std::string plain;
    };

    testsupport::TempDir dir;
    InstallationPaths paths{dir.file("backup"), dir.file("schedule"), dir.file("install")};
    const FileKey oldKey = DeriveFileKey("old secret");
    const FileKey newKey = DeriveFileKey("new secret");
    const std::string filesDb = db("files.fc"), dirsDb = db("dirs.ds"), csDb = db("all.cs"),
                      permDb = db("perm.pm");
    const std::string report = dir.file("install/saved1F");
    std::vector<Stored> stored;
    std::vector<std::pair<int64_t, std::string>> backedUp;

    PasswordChangeSetup setup;
    PasswordChangeUi ui;
    testsupport::ScriptedPrompter prompter;
    std::vector<std::string> picks;
    std::string progressText;
    int64_t progressCount = 0;
};

} // namespace

TEST_F(PasswordChangeTest, AfterTheChangeOnlyTheNewPasswordOpensEverything) {
    const std::string notReport = dir.file("install/otherF");
    EncryptFromMemory(notReport, "written under another key\n", newKey, IndexIv());
    const std::string notReportBefore = ReadFile(notReport);
    picks = {notReport, report};
    for (const ui::Answer answer :
         {ui::Answer::Yes, ui::Answer::Ok, ui::Answer::Yes, ui::Answer::No, ui::Answer::Ok})
        prompter.queue(answer);

    const PasswordChangeResult result = ApplyPasswordChange(oldKey, newKey, setup, ui);
    EXPECT_TRUE(result.applied);
    EXPECT_EQ(DecryptBytes(ReadFile(report), newKey, IndexIv()), "File Contents Report\r\n");
    EXPECT_FALSE(result.pendingAtNextStart);
    EXPECT_TRUE(result.skipped.empty());
    expectAllOpenWith(newKey);
    for (const auto& file : stored)
        EXPECT_NE(DecryptBytes(ReadFile(file.path), oldKey, file.iv), file.plain) << file.path;
    const DatabaseIndexAccess oldIndex{DatabaseIndexPath(paths), oldKey, IndexIv(),
                                       StoreCall{MissingInput::Throw, {}, nullptr, nullptr}};
    EXPECT_THROW(FindDatabaseIndexRecord(oldIndex, filesDb), ui::DamagedFile)
        << "under the old key the index is noise";
    EXPECT_EQ(ReadFile(DatabaseIndexCopyPath(DatabaseIndexPath(paths))),
              ReadFile(DatabaseIndexPath(paths)))
        << "the last good copy opens under the new password";
    EXPECT_EQ(ReadFile(notReport), notReportBefore);
    expectNoLeftovers();

    EXPECT_EQ(progressText, "Applying Password Change To All Relevant Files ...");
    EXPECT_EQ(progressCount, 3 * 5 + 3);
    const std::vector<std::string> texts = prompter.texts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], kReportQuestion);
    EXPECT_EQ(texts[1], notReport + " is not a Darirudizi report encrypted with the current "
                                    "password, so it was not re-encrypted.");
    EXPECT_EQ(texts[4], kPasswordChangeDone);
}

// The seal that ties a directory database's lists to its commit (a standalone one, with its copy,
// and a complete system's component, whose lists lie beside the complete system) follows the key:
// under the new password it holds for the re-keyed database and lists. A list that the old seal
// did not prove (put back from an earlier commit) is not proved by the new one either.
TEST_F(PasswordChangeTest, TheSealOfTheListsIsSealedAnewAndStillNamesAListPutBack) {
    struct Sealed {
        std::string database;
        std::vector<std::string> lists;
    };
    const Sealed sealed[] = {{dirsDb, {dirsDb + "d", dirsDb + "a", dirsDb + "Bn"}},
                             {csDb + "D", {csDb + "Dd", csDb + "a", csDb + "Bn"}}};
    const auto sealOf = [](const FileKey& key, const Sealed& database) {
        std::vector<std::string> seals;
        for (const std::string& list : database.lists)
            seals.push_back(SealOfFile(list));
        return CompanionSealFile(key, SealOfFile(database.database), seals);
    };
    for (const Sealed& database : sealed)
        WriteSealFile(database.database + "Ls", sealOf(oldKey, database));
    const std::string copy = *setup.backupCopyName(dirsDb + "Ls");
    WriteFile(copy, ReadFile(dirsDb + "Ls"));
    EncryptFromMemory(dirsDb + "a", "companion a, as an earlier commit wrote it\n", oldKey,
                      IndexIv());

    prompter.queue(ui::Answer::No); // no reports to re-encrypt: the question's default asks again
    const PasswordChangeResult result = ApplyPasswordChange(oldKey, newKey, setup, ui);
    ASSERT_TRUE(result.applied);
    for (const Sealed& database : sealed) {
        SCOPED_TRACE(database.database);
        const std::optional<SealFile> file = ReadSealFile(database.database + "Ls");
        ASSERT_TRUE(file);
        EXPECT_FALSE(SealedListSeals(*file, oldKey, SealOfFile(database.database), 3));
        const auto seals = SealedListSeals(*file, newKey, SealOfFile(database.database), 3);
        ASSERT_TRUE(seals);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ((*seals)[i] == SealOfFile(database.lists[i]),
                      database.lists[i] != dirsDb + "a")
                << database.lists[i];
    }
    EXPECT_EQ(ReadFile(copy), ReadFile(dirsDb + "Ls"));
    expectNoLeftovers();
}

TEST_F(PasswordChangeTest, AFailureHalfWayLeavesEverythingUnderTheOldPassword) {
    const auto before = snapshot();
    int rekeyed = 0;
    ui.beforeRekey = [&](const std::string& path) {
        if (++rekeyed == 9)
            throw platform::FileError(platform::kCauseDiskFull, 28, path);
    };
    EXPECT_THROW(ApplyPasswordChange(oldKey, newKey, setup, ui), platform::FileError);
    EXPECT_EQ(snapshot(), before);
    expectAllOpenWith(oldKey);
    expectNoLeftovers();
}

// Beside an index with a spoilt record, the copy stays the last good index: it goes under the new
// password as itself, re-sealed for the re-keyed databases, and never as a copy of the damage.
TEST_F(PasswordChangeTest, ADamagedIndexLeavesItsCopyTheLastGoodOneUnderTheNewPassword) {
    const std::string indexPath = DatabaseIndexPath(paths);
    const std::string copyPath = DatabaseIndexCopyPath(indexPath);
    const std::string good = DecryptBytes(ReadFile(indexPath), oldKey, IndexIv());
    EncryptFromMemory(copyPath, good, oldKey, IndexIv());
    std::string damaged = ReadFile(indexPath);
    damaged[5] = static_cast<char>(damaged[5] ^ 0x20); // the first record's first block
    WriteFile(indexPath, damaged);
    prompter.queue(ui::Answer::No);

    ASSERT_TRUE(ApplyPasswordChange(oldKey, newKey, setup, ui).applied);
    const std::string copy = DecryptBytes(ReadFile(copyPath), newKey, IndexIv());
    EXPECT_TRUE(DatabaseIndexReadsWhole(copy));
    for (const std::string& database : {filesDb, dirsDb, csDb, permDb}) {
        const auto kept = FindDatabaseIndexRecord(copy, database);
        ASSERT_TRUE(kept) << database;
        EXPECT_EQ(kept->seal, SealOfFile(database)) << database;
    }
    EXPECT_FALSE(DatabaseIndexReadsWhole(DecryptBytes(ReadFile(indexPath), newKey, IndexIv())));
}

// A missing file is never created. The change names it only where the program expected it: a
// file the index or a record says exists; a schedule or a log never made is no news.
TEST_F(PasswordChangeTest, MissingFilesAreSkippedNeverCreatedAndNamedWhereExpected) {
    // A whole installation of its own for each case.
    struct Installation : PasswordChangeTest {
        void TestBody() override {}
        using PasswordChangeTest::dirsDb;
        using PasswordChangeTest::newKey;
        using PasswordChangeTest::oldKey;
        using PasswordChangeTest::paths;
        using PasswordChangeTest::prompter;
        using PasswordChangeTest::setup;
        using PasswordChangeTest::ui;
    };
    const struct {
        const char* name;
        std::function<std::string(const Installation&)> path;
        bool named;
    } cases[] = {
        {"a Backup File that its index says holds copies",
         [](const Installation& t) { return BackupFilePath(t.paths.backupFolder, 2); }, true},
        {"a database that its record names", [](const Installation& t) { return t.dirsDb; }, true},
        {"the Database Checking Schedule",
         [](const Installation& t) { return CheckingSchedulePath(t.paths); }, false},
        {"the Scheduled Checking Log File",
         [](const Installation& t) { return CheckingLogPath(t.paths); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation t;
        const std::string missing = c.path(t);
        ASSERT_EQ(::unlink(missing.c_str()), 0);
        t.prompter.queue(ui::Answer::No);

        const PasswordChangeResult result = ApplyPasswordChange(t.oldKey, t.newKey, t.setup, t.ui);
        EXPECT_FALSE(platform::TryStat(missing));
        EXPECT_EQ(result.skipped,
                  c.named ? std::vector<std::string>{missing} : std::vector<std::string>{});
        EXPECT_EQ(t.prompter.texts().back(),
                  std::string(kPasswordChangeDone) +
                      (c.named ? "\n\nThese files did not exist and were left out:\n" + missing
                               : std::string()));
    }
}

TEST_F(PasswordChangeTest, TheNextStartFinishesOrUndoesAnInterruptedChange) {
    const std::string log = CheckingLogPath(paths);
    EXPECT_EQ(CompletePendingCommit(paths), PendingCommit::None);

    // Interrupted before its renames: the re-keyed copies go, the old key still opens.
    ASSERT_TRUE(
        RekeyFileTo(filesDb, RekeyedCopyName(filesDb), oldKey, newKey, DatabaseIv(filesDb)));
    WriteFile(CommitJournalPath(paths.backupFolder), "prepare\n" + filesDb + "\n" + log + "\n");
    EXPECT_EQ(CompletePendingCommit(paths), PendingCommit::RolledBack);
    EXPECT_TRUE(opensWith(oldKey));
    expectNoLeftovers();

    // Interrupted during its renames: the remaining copies are put in place.
    ASSERT_TRUE(
        RekeyFileTo(filesDb, RekeyedCopyName(filesDb), oldKey, newKey, DatabaseIv(filesDb)));
    ASSERT_TRUE(RekeyFileTo(log, RekeyedCopyName(log), oldKey, newKey, LogIv()));
    ASSERT_EQ(::rename(RekeyedCopyName(log).c_str(), log.c_str()), 0);
    WriteFile(CommitJournalPath(paths.backupFolder), "commit\n" + filesDb + "\n" + log + "\n");
    EXPECT_EQ(CompletePendingCommit(paths), PendingCommit::Completed);
    EXPECT_TRUE(opensWith(newKey));
    EXPECT_EQ(DecryptBytes(ReadFile(log), newKey, LogIv()), "log line\r\n");
    expectNoLeftovers();
}

// A change cut short during its renames (here one refused) is finished by the next start, which
// can tell that it was a password change: the new password is the one in force from then on.
TEST_F(PasswordChangeTest, AChangeCutShortDuringItsRenamesIsFinishedAsAPasswordChange) {
    const std::string log = CheckingLogPath(paths);
    ui.beforeRekey = [&](const std::string& path) {
        if (path != DatabaseIndexPath(paths))
            return;
        // The log's new version is written; a folder in its place refuses the rename.
        ASSERT_EQ(::unlink(log.c_str()), 0);
        testsupport::MakeDirs(log + "/in the way");
    };
    prompter.queue(ui::Answer::No);
    EXPECT_TRUE(ApplyPasswordChange(oldKey, newKey, setup, ui).pendingAtNextStart);

    std::filesystem::remove_all(log);
    EXPECT_EQ(CompletePendingCommit(paths), PendingCommit::PasswordChangeCompleted);
    expectAllOpenWith(newKey);
    expectNoLeftovers();
}

// An earlier version kept the password change's journal under the same name of its own; a change
// it left half done is finished all the same, as a password change.
TEST_F(PasswordChangeTest, AJournalUnderItsEarlierNameIsFinishedToo) {
    const std::string log = CheckingLogPath(paths);
    const std::string journal = InFolder(paths.backupFolder, "Password Change Journal");
    ASSERT_TRUE(
        RekeyFileTo(filesDb, RekeyedCopyName(filesDb), oldKey, newKey, DatabaseIv(filesDb)));
    ASSERT_TRUE(RekeyFileTo(log, RekeyedCopyName(log), oldKey, newKey, LogIv()));
    WriteFile(journal, "commit\n" + filesDb + "\n" + log + "\n");
    EXPECT_EQ(CompletePendingCommit(paths), PendingCommit::PasswordChangeCompleted);
    EXPECT_TRUE(opensWith(newKey));
    EXPECT_EQ(DecryptBytes(ReadFile(log), newKey, LogIv()), "log line\r\n");
    EXPECT_FALSE(platform::TryStat(journal));
    expectNoLeftovers();
}

// A commit still pending from earlier in the session (a rename refused) is finished before the
// change reads what it re-keys: a Backup Index waiting to go into place keeps the copy it names.
TEST_F(PasswordChangeTest, ACommitLeftPendingIsFinishedBeforeAnythingIsRead) {
    const BackupStore store = BackupStoreOf(paths.backupFolder, 1);
    const std::string pendingIndex =
        DecryptToMemory(store.indexPath, oldKey, store.iv, StoreCall{}).text +
        FormatBackupIndexEntry({dir.file("src/later"), kCopyPlain, 5, 5});
    WriteFile(store.filePath, ReadFile(store.filePath) + "later");
    EncryptFromMemory(PreparedCommit::preparedPath(store.indexPath), pendingIndex, oldKey,
                      store.iv);
    const platform::OpenedFile file = platform::OpenRegularForRead(store.filePath);
    WriteSealFile(PreparedCommit::preparedPath(store.sealPath),
                  BackupStoreSeal(store, oldKey, pendingIndex, file.facts.size, file.fd.get(),
                                  RecordedDatabaseSeal(store, oldKey)));
    WriteFile(CommitJournalPath(paths.backupFolder),
              "commit\n" + store.indexPath + "\n" + store.sealPath + "\n");
    prompter.queue(ui::Answer::No);

    EXPECT_TRUE(ApplyPasswordChange(oldKey, newKey, setup, ui).applied);
    EXPECT_EQ(DecryptToMemory(store.indexPath, newKey, store.iv, StoreCall{}).text, pendingIndex);
    expectNoLeftovers();
}

// Every store a database names is sealed under the new key, whatever its copies hold: one of
// plain copies only has nothing in its Backup File to re-key, yet its seal follows the key as the
// others' do.
TEST_F(PasswordChangeTest, EveryStoreIsSealedUnderTheNewKeyWhateverItsCopies) {
    struct Layout {
        const char* name;
        std::vector<char> letters;
    };
    const Layout layouts[] = {
        {"plain only", {kCopyPlain, kCopyPlain}},
        {"encrypted only", {kCopyEncrypted, kCopyEncrypted}},
        {"mixed", {kCopyEncrypted, kCopyPlain}},
    };
    const std::string indexPath = DatabaseIndexPath(paths);
    std::string index = DecryptBytes(ReadFile(indexPath), oldKey, IndexIv());
    int64_t number = 3;
    for (const Layout& layout : layouts) {
        const std::string path = db("layout" + std::to_string(number) + ".fc");
        makeDatabase(path, std::string(layout.name) + "\r\n");
        index += record(path, '0', std::to_string(number).c_str());
        EncryptFromMemory(indexPath, index, oldKey, IndexIv());
        for (const char letter : layout.letters)
            backup(number, letter);
        ++number;
    }
    prompter.queue(ui::Answer::No);

    ASSERT_TRUE(ApplyPasswordChange(oldKey, newKey, setup, ui).applied);
    expectAllOpenWith(newKey);
    number = 3;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const BackupStore store = BackupStoreOf(paths.backupFolder, number++);
        ASSERT_TRUE(platform::TryStat(store.sealPath));
        EXPECT_NO_THROW(ProveBackupStore({store, newKey, nullptr}));
    }
}
