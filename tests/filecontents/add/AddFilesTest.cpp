/*
 * Exercises adding files to a file-contents database, one at a time or as a dropped or pasted
 * list, together with the backup copies and index records that go with an entry. The fixture
 * plants a database, its index record and an empty backup store; a test then runs an add and
 * compares the stored files, the messages shown and the progress with what it expects. The
 * prompter gathers messages over several adds, so tests clear it before they look at the messages
 * of a later one. Refused, cancelled and failed adds are checked by comparing file contents or
 * sizes from before and after.
 */
#include "filecontents/add/AddFiles.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileDigest.h"
#include "crypto/FileKey.h"
#include "crypto/Md5.h"
#include "crypto/StorePaths.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/RecordText.h"
#include "session/PasswordCheck.h"
#include "support/BackupCopies.h"
#include "support/ChildProcess.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"
#include "support/TmpfsMount.h"

#include <filesystem>
#include <gtest/gtest.h>

using filecontents::AddFilesByPath;
using filecontents::AddSpecificFile;
using filecontents::AddStatus;
using testsupport::Installation;

namespace {

// An installation with one empty file-contents database, "stock", backup number 6.
struct AddFixture : ::testing::Test {
    // The store's files are written by hand first and only then brought up as a store. The digit 2
    // stands both in the index record, after the "*", and in the open database; entries made with
    // it carry SHA-256 digests.
    AddFixture() {
        db = inst.databasePath("stock");
        inst.writeDatabase(db, "");
        // The record of "stock2" comes first on purpose: its path begins with that of "stock", so
        // a lookup that compared only the beginning would take backup number 9 instead of 6.
        inst.writeIndex(Installation::Record(inst.databasePath("stock2") + "*2", "9") +
                        Installation::Record(db + "*2", "6"));
        testsupport::WriteFile(inst.backupFolder + "Backup File 6", "");
        crypto::EncryptFromMemory(inst.backupFolder + "Backup Index 6", "", inst.frame.m_fileKey,
                                  crypto::BackupIv(inst.backupFolder + "Backup Index 6"));
        testsupport::BringUpPlantedStore(inst.backupAccess(6));
        database.path = db;
        database.digestDigit = '2';
    }

    // Paths come in the order in which the entries are stored, so comparisons with this list check
    // the order of adding as well.
    std::vector<std::string> entryPaths() {
        std::vector<std::string> paths;
        for (const std::string& line : testsupport::Lines(inst.databaseText(db)))
            paths.push_back(filecontents::EntryLinePath(line));
        return paths;
    }
    // Reads the second index line, which is where the fixture puts the record of "stock". With a
    // single record in the index, at(1) throws, so this can't be called after the index was cut
    // down to the other database.
    std::string seal() {
        const std::vector<std::string> lines = testsupport::Lines(inst.indexText());
        return std::string(platform::FieldAt(lines.at(1), 4));
    }
    // Counts the bytes as they are stored, so an encrypted copy counts with its padding.
    uint64_t backupFileSize() {
        return testsupport::ReadFile(inst.backupFolder + "Backup File 6").size();
    }

    Installation inst;
    std::string db;
    filecontents::OpenDatabase database;
    testsupport::RecordingProgress progress;
};

TEST_F(AddFixture, HundredByteFileGoesIntoBackupEncryptedOrPlain) {
    for (const std::string mode : {"N", "P"}) {
        // "N" makes the add store an encrypted copy and "P" a plain one. Both go into the same
        // backup file, one after the other.
        inst.setConfig(session::Setting::EncryptBackupFiles, mode);
        const std::string file = inst.databasePath("file-" + mode + ".bin");
        const std::string content = testsupport::RandomBytes(100, mode == "N" ? 1 : 2);
        testsupport::WriteFile(file, content);
        // The copy is appended, so its bytes start at the old size: 0 for the first file and 112
        // for the second.
        const uint64_t before = backupFileSize();

        EXPECT_EQ(AddSpecificFile(database, file, progress, inst.store(), inst.settings),
                  AddStatus::Added);

        // Encryption fills whole blocks of 16 bytes: 100 bytes need 7 blocks, which is 112. A
        // plain copy keeps its 100.
        const uint64_t stored = mode == "N" ? 112 : 100;
        EXPECT_EQ(backupFileSize(), before + stored) << mode;
        const std::string copy =
            testsupport::ReadFile(inst.backupFolder + "Backup File 6").substr(before);
        // The initialisation vector comes from the path of the backup index, although the bytes
        // lie in the backup file. Passing the byte count 100 cuts off the 12 bytes of padding.
        if (mode == "N")
            EXPECT_EQ(crypto::DecryptBytes(copy, inst.frame.m_fileKey,
                                           crypto::BackupIv(inst.backupFolder + "Backup Index 6"),
                                           crypto::EndRule::ByteCount, 100),
                      content);
        else
            EXPECT_EQ(copy, content);
        const std::vector<std::string> lines = testsupport::Lines(inst.backupIndexText(6));
        ASSERT_FALSE(lines.empty());
        // The index line holds the path, the mode, the stored length written with two decimals,
        // and the length of the file itself. For the encrypted copy the last two are "112.00" and
        // "100".
        EXPECT_EQ(lines.back(), file + '\x7F' + mode + '\x7F' +
                                    (mode == "N" ? "112.00" : "100.00") + "\x7F" + "100");
    }
    EXPECT_EQ(entryPaths(), (std::vector<std::string>{inst.databasePath("file-N.bin"),
                                                      inst.databasePath("file-P.bin")}));
    // Nothing is left beside the backup file, and no plain working copy remains.
    for (const std::string& name : inst.files()) {
        EXPECT_EQ(name.find("Ntemp"), std::string::npos) << name;
        EXPECT_EQ(name.find(".094313510m"), std::string::npos) << name;
        EXPECT_EQ(name.find("084261495k"), std::string::npos) << name;
    }
    // The seal is the stored file's MD5, and the backup database copy matches it.
    EXPECT_EQ(seal(), crypto::MD5Hex(crypto::MD5OfFile(db)));
    EXPECT_EQ(testsupport::ReadFile(db + "~"), testsupport::ReadFile(db));
    EXPECT_EQ(progress.position(), ui::kProgressUpper);
    EXPECT_EQ(progress.text(ui::progress_ids::kDataLeft), "0 bytes.");
}

// The copies of an add go only into the store a record names. A record whose number is not
// written as the program writes it does not read whole: the add stops with the damaged index named
// as start-up names it, before anything is written, the seal untested or not. A database the index
// has no record of is added to without copies, which is said once.
TEST_F(AddFixture, CopiesGoOnlyIntoTheStoreARecordNames) {
    const std::string file = inst.databasePath("a.txt");
    testsupport::WriteFile(file, "hello");
    const std::string other = Installation::Record(inst.databasePath("stock2") + "*2", "9");
    for (const std::string number : {"-1", "006"}) {
        SCOPED_TRACE(number);
        inst.writeIndex(other + Installation::Record(db + "*2", number));
        // The expected question is taken from the session's own check of the same damaged index,
        // so the add has to use exactly the wording of start-up.
        const std::string question =
            session::DatabaseIndexRepairUnder(inst.indexPath, inst.key, crypto::IndexIv()).question;
        const std::vector<std::string> before = inst.files();
        const std::string index = testsupport::ReadFile(inst.indexPath);
        const std::string stored = testsupport::ReadFile(db);
        inst.prompter.clear();
        // The answer No declines the repair. That is why the index, too, must be byte for byte the
        // same afterwards.
        inst.prompter.queue(ui::Answer::No);
        EXPECT_EQ(AddSpecificFile(database, file, progress, inst.store(), inst.settings),
                  AddStatus::NotAdded);
        EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{question});
        EXPECT_EQ(testsupport::ReadFile(inst.indexPath), index);
        EXPECT_EQ(testsupport::ReadFile(db), stored);
        EXPECT_EQ(backupFileSize(), 0u);
        EXPECT_EQ(inst.files(), before);
    }

    // Now the index has a sound record, but for the other database only. The add succeeds, and the
    // backup file stays empty because there is no store to copy into.
    inst.writeIndex(other);
    inst.prompter.clear();
    EXPECT_EQ(AddSpecificFile(database, file, progress, inst.store(), inst.settings),
              AddStatus::Added);
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{filecontents::NoBackupStoreAddMessage(db)});
    EXPECT_EQ(entryPaths(), std::vector<std::string>{file});
    EXPECT_EQ(backupFileSize(), 0u);
}

TEST_F(AddFixture, EntryHoldsTheDigestAndFactsOfTheFile) {
    const std::string file = inst.databasePath("a.txt");
    testsupport::WriteFile(file, "hello");
    ASSERT_EQ(AddSpecificFile(database, file, progress, inst.store(), inst.settings),
              AddStatus::Added);
    // The database was empty before the add, so its whole text is a single entry line and can be
    // parsed as one.
    const auto entry = filecontents::ParseEntryLine(inst.databaseText(db));
    ASSERT_TRUE(entry);
    // The file is digested again on its own, and the entry must agree with that digest and with
    // the write time found along with it.
    const crypto::FileDigest digest = crypto::DigestFile(file, crypto::DigestAlgorithm::Sha256);
    EXPECT_EQ(entry->digest, digest.hex);
    EXPECT_EQ(entry->size, 5u);
    EXPECT_EQ(entry->modified, digest.facts.lastWrite);
}

TEST_F(AddFixture, AlreadyListedFileIsNotAddedTwice) {
    const std::string file = inst.databasePath("a.txt");
    testsupport::WriteFile(file, "hello");
    ASSERT_EQ(AddSpecificFile(database, file, progress, inst.store(), inst.settings),
              AddStatus::Added);
    const std::string stored = testsupport::ReadFile(db);
    const uint64_t backup = backupFileSize();
    inst.prompter.clear();

    // Every spelling of the file is the one listed entry.
    testsupport::MakeSymlink(inst.databaseFolder, inst.databaseFolder + "/../alias");
    // The spellings use a doubled slash with "/./", a way up and back down through "..", and a
    // symlinked folder. The message and the progress text must give the listed path, not the
    // spelling that was passed.
    for (const std::string& spelling :
         {file, "/" + inst.databaseFolder + "/./a.txt", inst.databaseFolder + "/../Databases/a.txt",
          inst.databaseFolder + "/../alias/a.txt"}) {
        inst.prompter.clear();
        EXPECT_EQ(AddSpecificFile(database, spelling, progress, inst.store(), inst.settings),
                  AddStatus::AlreadyListed)
            << spelling;
        EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{file + " previously listed."});
        EXPECT_EQ(progress.text(ui::progress_ids::kFile), file);
    }
    EXPECT_EQ(testsupport::ReadFile(db), stored);
    EXPECT_EQ(backupFileSize(), backup);
    // A path that only begins a listed one is not listed.
    testsupport::WriteFile(inst.databasePath("a.tx"), "x");
    EXPECT_EQ(
        AddSpecificFile(database, inst.databasePath("a.tx"), progress, inst.store(), inst.settings),
        AddStatus::Added);
}

TEST_F(AddFixture, UnreadableFileIsReportedAndNothingAppended) {
    const std::string stored = testsupport::ReadFile(db);
    const std::string sealBefore = seal();
    // One path doesn't exist and the other is a folder; both must end in a single warning and
    // leave the database, its seal and the backup file alone.
    for (const std::string& path : {inst.databasePath("missing"), inst.databaseFolder}) {
        inst.prompter.clear();
        EXPECT_EQ(AddSpecificFile(database, path, progress, inst.store(), inst.settings),
                  AddStatus::NotAdded);
        ASSERT_EQ(inst.prompter.shown().size(), 1u);
        EXPECT_EQ(inst.prompter.shown()[0].icon, ui::Icon::Warning);
    }
    // The prompter is cleared in each round, so what is left here is the message of the last path,
    // the folder.
    EXPECT_EQ(inst.prompter.texts()[0],
              "Couldn't add " + inst.databaseFolder + "\nReason: InvalidFile.");
    EXPECT_EQ(testsupport::ReadFile(db), stored);
    EXPECT_EQ(seal(), sealBefore);
    EXPECT_EQ(backupFileSize(), 0u);
}

// A folder standing at the store's seal stops every copy: the add names the folder, not the file
// it was adding, which is not at fault, and writes nothing.
TEST_F(AddFixture, AFolderAtTheSealsNameIsNamed) {
    const std::string sealPath = inst.backupFolder + "Backup Seal 6";
    // The seal has to go first, since create_directory fails where a file of that name stands.
    std::filesystem::remove(sealPath);
    std::filesystem::create_directory(sealPath);
    const std::string file = inst.file("b.txt");
    testsupport::WriteFile(file, "b");
    const std::string stored = testsupport::ReadFile(db);
    EXPECT_EQ(AddSpecificFile(database, file, progress, inst.store(), inst.settings),
              AddStatus::NotAdded);
    // The file being added is named first; the path in parentheses is the one that caused the
    // failure.
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{"Couldn't add " + file + "\nReason: InvalidFile. (" +
                                       sealPath + ")"});
    EXPECT_EQ(testsupport::ReadFile(db), stored);
    EXPECT_EQ(backupFileSize(), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(sealPath));
}

// A backup database copy that can't be written is told at once, with the copy and the cause, once
// the database itself is stored; the add goes ahead and an older copy stays as it was.
TEST(AddCopy, ACopyThatCannotBeWrittenIsToldOnceTheDatabaseIsStored) {
    // A fresh installation for each case.
    struct Fresh : AddFixture {
        // TestBody is pure virtual in the gtest base class, so an empty one is needed to create
        // the fixture as a plain object. Its setup is all in the constructor, so an object made
        // this way is ready for use.
        void TestBody() override {}
    };
    struct Case {
        const char* name;
        const char* cause;
    };
    // The case that needs a mount comes last, so skipping it for lack of rights still leaves the
    // other two run.
    for (const Case& c :
         {Case{"symlinked folder", "InvalidFile."}, Case{"missing folder", "FileNotFound."},
          Case{"full folder", "DiskFull."}}) {
        SCOPED_TRACE(c.name);
        Fresh f;
        const std::string copies = f.inst.root + "/copies";
        // Declared after the fixture, so it is destroyed first, while the installation that holds
        // the mount point is still there.
        std::optional<testsupport::TmpfsMount> small;
        // The missing folder needs no branch: the copies folder is simply not created, though the
        // settings below name it.
        if (std::string(c.name) == "symlinked folder") {
            std::filesystem::create_directories(f.inst.root + "/elsewhere");
            std::filesystem::create_directory_symlink(f.inst.root + "/elsewhere", copies);
        } else if (std::string(c.name) == "full folder") {
            std::filesystem::create_directories(copies);
            small.emplace(copies, "size=16k");
            if (!small->mounted())
                GTEST_SKIP() << "needs a tmpfs mount (root)";
            // The filler is as long as the whole mount, 16 * 1024 bytes, which leaves no room for
            // the copy's contents.
            testsupport::WriteFile(copies + "/filler", std::string(16 * 1024, 'f'));
        }
        // Turning off the copy beside the database makes the add use the configured folder
        // instead. The copy is named after the database with "~" added, hence "/stock~" in the
        // message.
        f.inst.setConfig(session::Setting::BackupBesideDatabase, "0");
        f.inst.setConfig(session::Setting::BackupDatabaseFolder, copies + "/");
        const std::string file = f.inst.databasePath("a.txt");
        testsupport::WriteFile(file, "hello");

        EXPECT_EQ(AddSpecificFile(f.database, file, f.progress, f.inst.store(), f.inst.settings),
                  AddStatus::Added);
        EXPECT_EQ(f.entryPaths(), std::vector<std::string>{file});
        EXPECT_EQ(f.seal(), crypto::MD5Hex(crypto::MD5OfFile(f.db)));
        ASSERT_EQ(f.inst.prompter.shown().size(), 1u);
        EXPECT_EQ(f.inst.prompter.shown()[0].icon, ui::Icon::Warning);
        EXPECT_EQ(f.inst.prompter.texts()[0], "Couldn't write the backup database copy " + copies +
                                                  "/stock~\nReason: " + c.cause +
                                                  "\nThe database " + f.db +
                                                  " is stored; its backup copy is as it was.");
        // This tells something in the symlink case, where a followed link would have put the copy
        // there. In the other cases that folder was not created, so the check holds by itself.
        EXPECT_FALSE(std::filesystem::exists(f.inst.root + "/elsewhere/stock~"));
    }
}

TEST_F(AddFixture, CancelDuringDigestLeavesDatabaseUnchanged) {
    const std::string file = inst.databasePath("big.bin");
    testsupport::WriteFile(file, std::string(3 << 20, 'x')); // several read blocks
    const std::string stored = testsupport::ReadFile(db);
    // Cancel is pressed before the add starts, so the result doesn't hang on timing.
    progress.pressCancel();
    EXPECT_EQ(AddSpecificFile(database, file, progress, inst.store(), inst.settings),
              AddStatus::Cancelled);
    EXPECT_EQ(testsupport::ReadFile(db), stored);
    EXPECT_EQ(backupFileSize(), 0u);
    EXPECT_EQ(inst.backupIndexText(6), "");
    EXPECT_FALSE(std::filesystem::exists(db + ".094313510m"));
}

TEST_F(AddFixture, DropAddsFilesRefusesFolderAndSummarisesOnce) {
    // The folder stands before the last file, so "three" is added only if the run goes on after a
    // refusal.
    const std::vector<std::string> paths = {inst.databasePath("one"), inst.databasePath("two"),
                                            inst.databaseFolder + "/sub",
                                            inst.databasePath("three")};
    testsupport::WriteFile(paths[0], "1");
    testsupport::WriteFile(paths[1], "22");
    testsupport::MakeDirs(paths[2]);
    testsupport::WriteFile(paths[3], "333");

    const filecontents::AddFilesSummary summary =
        AddFilesByPath(database, paths, progress, inst.store(), inst.settings);
    EXPECT_EQ(summary.added, 3);
    EXPECT_EQ(summary.notAdded, 1);
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{"Couldn't add " + paths[2] + "\nReason: InvalidFile."});
    // The refused folder isn't counted in this text; it was told by its own message. The second
    // argument chooses the wording, false for dropped and true for pasted.
    EXPECT_EQ(filecontents::AddSummaryText(summary, false),
              "3 Files successfully dropped into the database.");
    EXPECT_EQ(entryPaths(), (std::vector<std::string>{paths[0], paths[1], paths[3]}));
    EXPECT_EQ(testsupport::Lines(inst.backupIndexText(6)).size(), 3u);
    EXPECT_EQ(seal(), crypto::MD5Hex(crypto::MD5OfFile(db)));
    EXPECT_EQ(progress.position(), ui::kProgressUpper);

    // Pasting them again adds nothing; a missing path is reported each time it comes.
    inst.prompter.clear();
    // The listed path counts as listed previously, while the missing one counts twice as not
    // added, since it is given twice.
    const auto again =
        AddFilesByPath(database, {paths[0], inst.databasePath("four"), inst.databasePath("four")},
                       progress, inst.store(), inst.settings);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.alreadyListed, 1);
    EXPECT_EQ(again.notAdded, 2);
    testsupport::WriteFile(inst.databasePath("four"), "4");
    // "four" exists by now, so one file is added between two listed ones. That gives the singular
    // "1 File" beside the plural "2 Files".
    const auto mixed = AddFilesByPath(database, {paths[0], inst.databasePath("four"), paths[1]},
                                      progress, inst.store(), inst.settings);
    EXPECT_EQ(filecontents::AddSummaryText(mixed, true),
              "1 File successfully pasted into the database.\n2 Files listed previously.");
    // With nothing added the first line is empty, so the text starts with the line break.
    EXPECT_EQ(filecontents::AddSummaryText({0, 2, 0}, false), "\n2 Files listed previously.");
}

// A failure after the file's backup copy went in: the entry line cannot be written, or the
// working copy cannot be encrypted back. The database does not take the entry, so the copy must
// not stay behind for a later add to restore from.
TEST_F(AddFixture, AFailedEntryWriteOrEncryptBackLeavesNoCopyBehind) {
    const std::string file = inst.databasePath("new.bin");
    testsupport::WriteFile(file, "the first version");
    const crypto::FileDigest digest = crypto::DigestFile(file, crypto::DigestAlgorithm::Sha256);
    // The length the new entry will take in the database: its text plus 2 bytes for the line end.
    // The limits below are worked out from it.
    const size_t line = filecontents::FormatEntryLine(
                            filecontents::MakeFileContentsEntry(file, digest.hex, digest.facts))
                            .size() +
                        2;
    // Entries enough that the database outgrows every other file the add writes, and a length
    // that leaves the encrypted form (whole blocks) longer than the plain one.
    std::string listed;
    // The 40 lines come to 990 bytes: 10 of 24 bytes with a one-digit number and 30 of 25 bytes
    // with two digits.
    for (int i = 0; i < 40; ++i)
        listed += "/elsewhere/filler-" + std::to_string(i) + "\x7F" + "x\x7F\r\n";
    // If the plain text filled its blocks exactly, the encrypted form could just fit the limit and
    // the failure would not come. One more slash in the first path moves the length off the
    // multiple of 16.
    if ((listed.size() + line) % 16 == 0)
        listed = "/" + listed;
    inst.writeDatabase(db, listed);
    // The database was rewritten directly, so the digest in its record and then the seal of the
    // store are brought up to date. This must come before the contents are saved for comparison,
    // because both steps belong to the starting state.
    crypto::UpdateDatabaseIndexDigest(
        {inst.indexPath, inst.frame.m_fileKey, inst.frame.m_indexIv, crypto::StoreCall{}}, db);
    testsupport::SealStoreWithItsDatabase(
        {crypto::BackupStoreOf(inst.backupFolder, 6), inst.frame.m_fileKey, nullptr});
    const std::string backupFile = inst.backupFolder + "Backup File 6";
    const std::string backupIndex = inst.backupFolder + "Backup Index 6";
    const std::string databaseBefore = testsupport::ReadFile(db);
    const std::string fileBefore = testsupport::ReadFile(backupFile);
    const std::string indexBefore = testsupport::ReadFile(backupIndex);
    const std::string databaseIndexBefore = testsupport::ReadFile(inst.indexPath);

    struct FailureCase {
        const char* name;
        uint64_t limit; // no file may grow past it
        bool dropped;
    };
    // With one byte more than the present text, the plain working copy fits but the new line
    // doesn't. With room for the line as well, writing it succeeds, and only the encrypted form,
    // rounded up to whole blocks, goes past the limit.
    for (const FailureCase& c : std::vector<FailureCase>{
             {"entry write, one file", listed.size() + 1, false},
             {"entry write, dropped", listed.size() + 1, true},
             {"encrypt back, one file", listed.size() + line, false},
             {"encrypt back, dropped", listed.size() + line, true},
         }) {
        SCOPED_TRACE(c.name);
        // The limit holds for a whole process, so the add runs in a child and the parent can still
        // write freely for the later add. What the child changes in memory is lost to the parent,
        // so the checks below look at the files.
        testsupport::RunInChild([&] {
            testsupport::LimitFileSize(c.limit);
            if (c.dropped)
                return AddFilesByPath(database, {file}, progress, inst.store(), inst.settings)
                    .added;
            AddSpecificFile(database, file, progress, inst.store(), inst.settings);
            return 0;
        });
        EXPECT_EQ(testsupport::ReadFile(db), databaseBefore);
        // The copy went in before the failure, so equal bytes here mean that it was taken out
        // again, and its index line with it.
        EXPECT_EQ(testsupport::ReadFile(backupFile), fileBefore);
        EXPECT_EQ(testsupport::ReadFile(backupIndex), indexBefore);
        EXPECT_EQ(testsupport::ReadFile(inst.indexPath), databaseIndexBefore);
        EXPECT_FALSE(std::filesystem::exists(db + ".094313510m"));
    }

    // A later add takes a copy of the file as it is then.
    testsupport::WriteFile(file, "the second version");
    ASSERT_EQ(AddSpecificFile(database, file, progress, inst.store(), inst.settings),
              AddStatus::Added);
    const crypto::BackupStoreAccess access{crypto::BackupStoreOf(inst.backupFolder, 6),
                                           inst.frame.m_fileKey, nullptr};
    // The lookup goes by path, so a copy left over from the failed adds would be stored under this
    // same path, with the text of the first version.
    const auto copy = crypto::FindBackupCopy(access, file);
    ASSERT_TRUE(copy);
    crypto::ExtractBackupCopy(access, *copy, inst.databasePath("restored"));
    EXPECT_EQ(testsupport::ReadFile(inst.databasePath("restored")), "the second version");
}

} // namespace
