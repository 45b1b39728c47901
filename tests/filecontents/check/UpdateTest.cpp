#include "CheckFixture.h"
#include "crypto/FileDigest.h"
#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "filecontents/check/FileAnalysis.h"
#include "filecontents/check/UpdateEntry.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "support/FailingStore.h"
#include "support/RecordingCheckObserver.h"

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace checktest;
using namespace filecontents;
using namespace testsupport;

namespace {

// Every stored file of the fixture's installation, by path, with its bytes.
std::map<std::string, std::string> StoredFiles(CheckFixture& f) {
    std::map<std::string, std::string> files;
    for (const std::string& folder : {f.backupFolder, f.databaseFolder})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                files[entry.path().string()] = ReadFile(entry.path().string());
    return files;
}

std::string SealField(CheckFixture& f) {
    return crypto::FindDatabaseIndexRecord(f.indexAccess(), f.database)->seal;
}

struct Unmount {
    std::string path;
    ~Unmount() {
        if (!path.empty())
            ::umount2(path.c_str(), MNT_DETACH);
    }
};

// Takes every free byte of the file system the folder is on.
void FillUp(const std::string& folder) {
    const std::string block(4096, 'x');
    const platform::UniqueFd filler = platform::CreateExclusive(folder + "/filler");
    while (::write(filler.get(), block.data(), block.size()) > 0) {
    }
}

// A plain copy holding text.
crypto::PlainCopy PlainCopyOf(const std::string& text, const std::string& diskName) {
    crypto::PlainCopy copy = crypto::PlainCopy::Create(diskName, text.size());
    copy.append(text);
    return copy;
}

// The database text with the file's entry rewritten for its current state, last.
std::string UpdatedText(CheckFixture& f, const std::string& file) {
    const crypto::FileDigest digest = crypto::DigestFile(file, crypto::DigestAlgorithm::Md5);
    return RewriteWithUpdatedEntry(
               PlainCopyOf(f.databaseText(), f.database + ".plain"), 0,
               filecontents::MakeFileContentsEntry(file, digest.hex, digest.facts))
        .copy.readAll();
}

// A database of two backed-up files, "kept" and "file"; "file" has changed since (20 bytes now).
std::pair<std::string, std::string> KeptAndChangedFile(CheckFixture& f) {
    const std::string kept = f.tree + "/kept", file = f.tree + "/file";
    WriteFile(kept, "kept");
    WriteFile(file, "old contents");
    f.makeDatabase({kept, file}, crypto::DigestAlgorithm::Md5);
    WriteFile(file, "new contents, longer");
    return {kept, file};
}

} // namespace

// The updated entry's every line goes and its new line stands last; the check goes on with the
// first line after the current one that was kept, wherever the file was listed before.
TEST(EntryUpdate, TheRewrittenEntriesGoOnAfterTheLinesKeptBeforeTheCurrentOne) {
    TempDir dir;
    const std::string text = "/t/a\x7F"
                             "1\x7F\r\n/t/b\x7F"
                             "2\x7F\n/t/c\x7F"
                             "3\x7F\r\n"
                             "/t/b\x7F"
                             "4\x7F\r\n/t/d\x7F"
                             "5\x7F";
    const crypto::PlainCopy entries = PlainCopyOf(text, dir.file("plain"));
    filecontents::FileContentsEntry entry;
    entry.path = "/t/b";
    entry.digest = "6";
    const std::string updated = filecontents::FormatEntryLine(entry);
    const std::string rewritten = "/t/a\x7F"
                                  "1\x7F\r\n/t/c\x7F"
                                  "3\x7F\r\n/t/d\x7F"
                                  "5\x7F\r\n" +
                                  updated + "\r\n";
    struct Case {
        size_t current;
        size_t resumeIndex;
        std::vector<std::string> after;
    };
    for (const Case& c : {Case{1,
                               1,
                               {"/t/c\x7F"
                                "3\x7F",
                                "/t/d\x7F"
                                "5\x7F",
                                updated}},
                          Case{3,
                               2,
                               {"/t/d\x7F"
                                "5\x7F",
                                updated}}}) {
        SCOPED_TRACE(c.current);
        const RewrittenEntries result = RewriteWithUpdatedEntry(entries, c.current, entry);
        EXPECT_EQ(result.copy.readAll(), rewritten);
        EXPECT_EQ(result.resumeIndex, c.resumeIndex);
        platform::LineReader reader(result.copy.fd(), result.copy.name(), result.resumeOffset);
        std::vector<std::string> after;
        for (std::string line; reader.next(line);)
            after.push_back(line);
        EXPECT_EQ(after, c.after);
    }
    EXPECT_EQ(entries.readAll(), text);
}

// An update that fails half-way (a Backup Index cut short, a full disk) leaves the database, its
// backup pair and its seal exactly as they were: the database still opens, and the check goes on
// to its summary.
TEST(EntryUpdate, AFailedUpdateKeepsEveryStoredFileAsItWas) {
    enum class Fault { ShortBackupIndex, StoreTooLarge, DiskFull };
    struct Case {
        Fault fault;
        ChangeAction action;
        const char* reason;
    };
    const Case cases[] = {
        {Fault::ShortBackupIndex, ChangeAction::UpdateAndRenewBackup, "EndOfFile."},
        {Fault::StoreTooLarge, ChangeAction::UpdateAndRenewBackup, "DiskFull."},
        {Fault::DiskFull, ChangeAction::UpdateKeepBackup, "DiskFull."},
    };
    for (const Case& c : cases) {
        const Fault fault = c.fault;
        SCOPED_TRACE(static_cast<int>(fault));
        CheckFixture f;
        Unmount unmount;
        if (fault != Fault::ShortBackupIndex) {
            if (::mount("tmpfs", f.backupFolder.c_str(), "tmpfs", 0, "size=1m") != 0)
                GTEST_SKIP() << "cannot mount a tmpfs here";
            unmount.path = f.backupFolder;
        }
        const std::string file = f.tree + "/report.doc";
        WriteFile(file, RandomBytes(400000, 1));
        f.makeDatabase({file}, crypto::DigestAlgorithm::Md5);
        WriteFile(file, RandomBytes(700000, 2)); // the old and the new store don't fit together
        if (fault == Fault::ShortBackupIndex) {
            const std::string index = f.backupAccess().store.indexPath;
            WriteFile(index, ReadFile(index).substr(0, 40));
        }
        if (fault == Fault::DiskFull)
            FillUp(f.backupFolder);
        const auto before = StoredFiles(f);
        const std::string seal = SealField(f);

        f.dialogs.actions = {c.action};
        const CheckResult result = f.check();
        EXPECT_EQ(result.end, CheckResult::End::Completed);
        EXPECT_FALSE(result.entriesRewritten);
        const std::vector<std::string> texts = f.prompter.texts();
        ASSERT_GE(texts.size(), 2u); // the change, then why it was not taken
        EXPECT_EQ(texts[1], "The entry of " + file +
                                " could not be updated; the database, its backup copies and "
                                "the Database Index are as they were.\nReason: " +
                                c.reason);

        // Only the time of the check went into the Database Index (and its copy).
        auto after = StoredFiles(f);
        const std::string indexPath = f.indexAccess().indexPath;
        auto expected = before;
        for (const std::string& path : {indexPath, crypto::DatabaseIndexCopyPath(indexPath)}) {
            after.erase(path);
            expected.erase(path);
        }
        EXPECT_EQ(after, expected);
        EXPECT_EQ(SealField(f), seal);
        EXPECT_EQ(crypto::VerifyDatabaseSeal(f.indexAccess(), f.database),
                  crypto::SealState::Match);

        // The entry is untouched: the next check meets the same change.
        f.dialogs = {};
        f.check();
        EXPECT_EQ(f.dialogs.details.size(), 1u);
    }
}

// A process that dies in the middle of an update leaves a journal; the next start undoes an
// update whose new files were still being written and finishes one whose renames had begun.
TEST(EntryUpdate, AnUpdateCutShortIsUndoneOrFinishedAtTheNextStart) {
    for (const bool renamesBegan : {false, true}) {
        SCOPED_TRACE(renamesBegan);
        CheckFixture f;
        const auto [kept, file] = KeptAndChangedFile(f);
        const std::string newText = UpdatedText(f, file);
        const auto before = StoredFiles(f);
        const crypto::BackupStore store = f.backupAccess().store;
        const std::vector<std::string> targets = {store.filePath, store.indexPath, store.sealPath,
                                                  f.database, f.indexAccess().indexPath};

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The steps of the update up to the point of death; no destructor runs after it.
            crypto::PreparedCommit commit(f.backupFolder);
            commit.plan(targets);
            ui::NoStatusBar status;
            const std::string newDatabase = crypto::PreparedCommit::preparedPath(f.database);
            crypto::EncryptFromMemory(newDatabase, newText, f.key, crypto::DatabaseIv(f.database));
            commit.prepared(f.database);
            PrepareRenewedBackupCopy(f.backupAccess(), file, crypto::kCopyEncrypted, f.prompter,
                                     commit, status, {}, crypto::SealOfFile(newDatabase));
            crypto::PrepareDatabaseIndexReseal(f.indexAccess(), f.database, commit);
            if (renamesBegan) {
                std::string journal = "commit\n";
                for (const std::string& target : targets)
                    journal += target + "\n";
                journal += crypto::DatabaseIndexCopyPath(f.indexAccess().indexPath) + "\n";
                WriteFile(crypto::CommitJournalPath(f.backupFolder), journal);
                ::rename(crypto::PreparedCommit::preparedPath(store.filePath).c_str(),
                         store.filePath.c_str());
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const crypto::InstallationPaths paths{f.backupFolder, f.scheduleFolder, f.installFolder};
        EXPECT_EQ(crypto::CompletePendingCommit(paths), renamesBegan
                                                            ? crypto::PendingCommit::Completed
                                                            : crypto::PendingCommit::RolledBack);
        EXPECT_FALSE(platform::TryStat(crypto::CommitJournalPath(f.backupFolder)));
        for (const auto& [path, bytes] : StoredFiles(f))
            EXPECT_FALSE(path.ends_with(crypto::kRekeyedCopySuffix)) << path;
        if (!renamesBegan) {
            EXPECT_EQ(StoredFiles(f), before);
            continue;
        }
        EXPECT_EQ(crypto::VerifyDatabaseSeal(f.indexAccess(), f.database),
                  crypto::SealState::Match);
        EXPECT_EQ(f.databaseText(), newText);
        EXPECT_EQ(crypto::FindBackupCopy(f.backupAccess(), file)->entry.size, 20u);
        EXPECT_EQ(crypto::FindBackupCopy(f.backupAccess(), kept)->entry.size, 4u);
    }
}

// Renewing the copy of a large file moves the status bar and lets the check's window breathe while
// the new backup file is written. How often it pumps is the pacer's rule, tested on its own clock.
TEST(EntryUpdate, RenewingALargeCopyShowsProgressAndPumps) {
    CheckFixture f;
    const std::string small = f.tree + "/small", large = f.tree + "/large";
    WriteFile(small, "listed first");
    WriteFile(large, "head");
    ASSERT_EQ(::truncate(large.c_str(), off_t{64} << 20), 0);
    f.makeDatabase({small, large}, crypto::DigestAlgorithm::Md5);
    WriteFile(large, "changed head");
    ASSERT_EQ(::truncate(large.c_str(), off_t{64} << 20), 0);

    const std::string newBackupFile =
        crypto::PreparedCommit::preparedPath(f.backupAccess().store.filePath);
    RecordingStatus status;
    f.status = &status;
    int pumpsWhileWriting = 0;
    f.onWindow = [&](RecordingProgress&) {
        if (platform::TryStat(newBackupFile))
            ++pumpsWhileWriting;
    };
    f.dialogs.actions = {ChangeAction::UpdateAndRenewBackup};
    EXPECT_TRUE(f.check().entriesRewritten);
    EXPECT_EQ(crypto::FindBackupCopy(f.backupAccess(), large)->entry.size, uint64_t{64} << 20);
    EXPECT_EQ(status.shown, "Renewing Backup Copy...");
    EXPECT_GT(status.calls, 1);
    EXPECT_EQ(status.stepped, status.total);
    EXPECT_FALSE(status.open);
    EXPECT_GT(pumpsWhileWriting, 0);
}

// The new versions of the stored files have short names of their own, so a database of the
// longest name a folder holds is updated like any other.
TEST(EntryUpdate, ADatabaseWithTheLongestNameIsUpdated) {
    CheckFixture f;
    f.database = f.databasePath(std::string(250, 'd'));
    const std::string file = f.tree + "/a";
    WriteFile(file, "old");
    f.makeDatabase({file}, crypto::DigestAlgorithm::Md5);
    WriteFile(file, "new contents");
    f.dialogs.actions = {ChangeAction::UpdateAndRenewBackup};
    EXPECT_TRUE(f.check().entriesRewritten);
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{file + " has been changed! "}));
    EXPECT_EQ(crypto::VerifyDatabaseSeal(f.indexAccess(), f.database), crypto::SealState::Match);
    EXPECT_EQ(crypto::FindBackupCopy(f.backupAccess(), file)->entry.size, 12u);
}

// The time of a check that can't be recorded (a full disk) is said, and the index stays whole.
TEST(EntryUpdate, ALastCheckedTimeThatCannotBeStoredIsSaid) {
    CheckFixture f;
    if (::mount("tmpfs", f.backupFolder.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    Unmount unmount{f.backupFolder};
    const std::string file = f.tree + "/a";
    WriteFile(file, "a");
    f.makeDatabase({file}, crypto::DigestAlgorithm::Md5);
    FillUp(f.backupFolder);
    const std::string indexBefore = ReadFile(f.indexAccess().indexPath);

    EXPECT_EQ(f.check().end, CheckResult::End::Completed);
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{"The time of this check could not be recorded in the "
                                        "Database Index; the index is as it was.\nReason: "
                                        "DiskFull."}));
    EXPECT_EQ(ReadFile(f.indexAccess().indexPath), indexBefore);
}

// A check that meets a missing Backup File says so in the store's one wording and goes on with an
// empty one: the analysis finds no copy, and a renewal leaves a store that holds only the new copy.
TEST(EntryUpdate, AMissingBackupFileIsSaidInTheSameWordsAndRenewedInto) {
    const std::string missing = "The backup file associated with this database does not exist!"
                                "\n\nDarirudizi will try to repair the problem.";
    CheckFixture f;
    const auto [kept, file] = KeptAndChangedFile(f);
    const crypto::BackupStore store = f.backupAccess().store;

    ASSERT_EQ(::unlink(store.filePath.c_str()), 0);
    AnalyseFile({f.database, file, AnalysisForm::Hex}, {f.key, crypto::IndexIv(), f.prompter});
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{missing});

    f.prompter.clear();
    ASSERT_EQ(::unlink(store.filePath.c_str()), 0);
    ui::NoStatusBar status;
    const crypto::PlainCopy updated = PlainCopyOf(UpdatedText(f, file), f.database + ".plain");
    const EntryUpdate update{f.database, updated, file,
                             EntryUpdate::Renewal{store, crypto::kCopyEncrypted, {}}};
    EXPECT_EQ(CommitEntryUpdate(update, f.indexAccess(), f.prompter, status, {}),
              UpdateOutcome::Committed);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{missing});
    EXPECT_FALSE(crypto::FindBackupCopy(f.backupAccess(), kept));
    EXPECT_EQ(crypto::FindBackupCopy(f.backupAccess(), file)->entry.size, 20u);
}

// The disk that holds the database fills while the check writes its updated entry, at once or
// part-way: the database and the backup store stay as they were and the check says why.
TEST(EntryUpdate, AFullDiskUnderTheDatabaseKeepsItAsItWas) {
    for (const uint64_t bytesBeforeFailure : {uint64_t(0), uint64_t(100)}) {
        SCOPED_TRACE(bytesBeforeFailure);
        CheckFixture f;
        const std::string file = f.tree + "/report.doc";
        WriteFile(file, "old");
        f.makeDatabase({file}, crypto::DigestAlgorithm::Md5);
        WriteFile(file, "new contents");
        const std::string databaseBefore = ReadFile(f.database);
        const auto backup = f.backupAccess().store;
        const std::string storeBefore = ReadFile(backup.filePath);
        const std::string backupIndexBefore = ReadFile(backup.indexPath);

        FailingStore full(f.databaseFolder, bytesBeforeFailure);
        f.dialogs.actions = {ChangeAction::UpdateAndRenewBackup};
        const CheckResult result = f.check();
        EXPECT_TRUE(full.refused());
        EXPECT_FALSE(result.entriesRewritten);
        EXPECT_EQ(f.prompter.texts(),
                  (std::vector<std::string>{
                      file + " has been changed! ",
                      "The entry of " + file +
                          " could not be updated; the database, its backup copies and the "
                          "Database Index are as they were.\nReason: DiskFull."}));
        EXPECT_EQ(ReadFile(f.database), databaseBefore);
        EXPECT_EQ(ReadFile(backup.filePath), storeBefore);
        EXPECT_EQ(ReadFile(backup.indexPath), backupIndexBefore);
        EXPECT_EQ(crypto::VerifyDatabaseSeal(f.indexAccess(), f.database),
                  crypto::SealState::Match);
    }
}

// A renewed backup copy is made from the descriptor the check digested: a file put in the path's
// place after the digest is not copied, and one written to since is refused, as an add refuses it,
// with the database and the store as they were.
TEST(EntryUpdate, TheRenewedCopyIsOfTheVersionThatWasDigested) {
    struct Case {
        const char* name;
        void (*meddle)(const std::string& path);
        bool renewed;
    };
    const std::vector<Case> cases = {
        {"another file renamed into its place",
         [](const std::string& path) {
             WriteFile(path + ".other", "another file altogether");
             ASSERT_EQ(::rename((path + ".other").c_str(), path.c_str()), 0);
         },
         true},
        {"written to in place",
         [](const std::string& path) {
             const platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
             ASSERT_TRUE(fd);
             ASSERT_EQ(::write(fd.get(), " and more", 9), 9);
         },
         false},
    };
    // Meddles with the changed file while its change is settled, between digest and renew.
    struct MeddlingObserver : RecordingCheckObserver<FileContentsChange> {
        void (*meddle)(const std::string& path) = nullptr;
        ui::CheckDecision onChange(const FileContentsChange& change) override {
            meddle(change.path);
            return RecordingCheckObserver::onChange(change);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckFixture f;
        const auto [kept, file] = KeptAndChangedFile(f);
        const std::string digestedText = UpdatedText(f, file);
        const std::string textBefore = f.databaseText();
        MeddlingObserver observer;
        observer.meddle = c.meddle;
        observer.decisions = {ui::CheckDecision::UpdateAndRenewBackup};

        f.checkReportingTo(observer);

        const auto copy = crypto::FindBackupCopy(f.backupAccess(), file);
        ASSERT_TRUE(copy);
        const std::string restored = f.file("restored");
        crypto::ExtractBackupCopy(f.backupAccess(), *copy, restored);
        if (c.renewed) {
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{});
            EXPECT_EQ(f.databaseText(), digestedText);
            EXPECT_EQ(ReadFile(restored), "new contents, longer");
        } else {
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Couldn't check " + file +
                                                                   "\nReason: SharingViolation. "});
            EXPECT_EQ(f.databaseText(), textBefore);
            EXPECT_EQ(ReadFile(restored), "old contents");
        }
        EXPECT_EQ(crypto::VerifyDatabaseSeal(f.indexAccess(), f.database),
                  crypto::SealState::Match);
    }
}

// An update whose new Database Index could not yet take its place (a rename refused) is finished
// before the next check opens the database, which then meets the database and the seal that update
// left, not a new database under an old seal.
TEST(EntryUpdate, ACheckAfterAnUpdateLeftPendingFinishesItFirst) {
    CheckFixture f;
    const auto [kept, file] = KeptAndChangedFile(f);
    const std::string index = f.indexAccess().indexPath;
    const std::string preparedIndex = crypto::PreparedCommit::preparedPath(index);
    std::string newDatabase, newIndex;
    {
        crypto::PreparedCommit commit(f.backupFolder);
        commit.plan({f.database, index});
        crypto::EncryptFromMemory(crypto::PreparedCommit::preparedPath(f.database),
                                  UpdatedText(f, file), f.key, crypto::DatabaseIv(f.database));
        commit.prepared(f.database);
        crypto::PrepareDatabaseIndexReseal(f.indexAccess(), f.database, commit);
        newDatabase = ReadFile(crypto::PreparedCommit::preparedPath(f.database));
        newIndex = ReadFile(preparedIndex);
    } // never committed: what it prepared is removed
    WriteFile(f.database, newDatabase);
    WriteFile(preparedIndex, newIndex);
    WriteFile(crypto::CommitJournalPath(f.backupFolder),
              "commit\n" + f.database + "\n" + index + "\n");

    EXPECT_EQ(f.check().end, CheckResult::End::Completed);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(crypto::CommitJournalPath(f.backupFolder)));
    EXPECT_FALSE(std::filesystem::exists(preparedIndex));
}
