/*
 * Runs the check engine over small databases and compares everything it leaves behind: prompts,
 * sounds, dialogs, summary counts, the record in the Database Index and the files on disk. A test
 * writes its files, has CheckFixture list and seal them, changes some of them and then calls
 * check(). Answers to the changed-file dialog are queued in the fixture's dialogs beforehand and
 * used up in order. The order matters because makeDatabase() digests the files as they stand at
 * that moment, and later edits are what the check has to find.
 */
#include "CheckFixture.h"
#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "database/ShutdownCleanup.h"
#include "filecontents/check/UpdateEntry.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "support/CrashRun.h"

#include <sys/stat.h>
#include <utime.h>

using namespace checktest;
using namespace filecontents;
using namespace testsupport;

namespace {

const std::string kSep(1, '\x7F');

// A fixed time, far from the one the file got when the test wrote it, so that the times differ
// while the contents stay the same.
void TouchTimes(const std::string& path) {
    SetModifiedTime(path, 1000000000);
}

// Counts the 0x7F bytes, which equals the number of fields as long as each field is closed by one.
// An empty line gives 0, so a record that was not found fails the expected counts.
size_t FieldCount(std::string_view line) {
    return static_cast<size_t>(std::count(line.begin(), line.end(), '\x7F'));
}

// Returns a copy and not the view, since callers pass a temporary as indexText. The first matching
// line wins, and without a match the result is empty.
std::string RecordLineOf(const std::string& indexText, const std::string& database) {
    for (const std::string_view line : platform::SplitLines(indexText)) {
        if (crypto::LineIsRecordOf(line, database))
            return std::string(line);
    }
    return {};
}

} // namespace

TEST(CheckAllFiles, ModifiedDeletedAndTimeOnlyChangesGiveTheirPromptsMarksAndCounts) {
    // The two algorithms differ in how the dialog shows them: the longer SHA-512 digest is flagged
    // as truncated.
    for (const auto algorithm : {crypto::DigestAlgorithm::Md5, crypto::DigestAlgorithm::Sha512}) {
        SCOPED_TRACE(static_cast<char>(algorithm));
        CheckFixture f;
        const std::string modified = f.tree + "/modified.txt", deleted = f.tree + "/deleted.txt",
                          touched = f.tree + "/touched.txt", same = f.tree + "/same.txt";
        WriteFile(modified, "original text");
        WriteFile(deleted, "soon gone");
        WriteFile(touched, "times only");
        WriteFile(same, RandomBytes(200000, 3));
        f.makeDatabase({modified, deleted, touched, same}, algorithm);
        const std::string recordBefore = RecordLineOf(f.indexText(), f.database);
        EXPECT_EQ(FieldCount(recordBefore), 5u);

        // Both texts have 13 characters, so size cannot give the change away and only the digest
        // does.
        WriteFile(modified, "modified text"); // same size
        ::unlink(deleted.c_str());
        TouchTimes(touched);

        const CheckResult result = f.check();
        EXPECT_EQ(result.end, CheckResult::End::Completed);
        // The prompts come in the order in which the files are listed. The file with new times and
        // the untouched one raise none.
        EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{modified + " has been changed! ",
                                                                "Couldn't check " + deleted +
                                                                    "\nReason: FileNotFound."}));
        EXPECT_EQ(f.prompter.shown()[0].icon, ui::Icon::None);
        EXPECT_EQ(f.prompter.shown()[1].icon, ui::Icon::Warning);
        ASSERT_EQ(f.sound.played.size(), 1u);
        EXPECT_EQ(f.sound.played[0].name, "rml"); // the default change sound

        ASSERT_EQ(f.dialogs.details.size(), 1u);
        const ChangedFileDetails& d = f.dialogs.details[0];
        EXPECT_EQ(d.name[0], modified);
        EXPECT_NE(d.digestAdded, d.digestNow);
        // digestNow carries the digest at its full length even where digestTruncated is set.
        EXPECT_EQ(d.digestNow.size(), crypto::DigestHexLength(algorithm));
        EXPECT_EQ(d.sizeAdded, "13 Bytes. ");
        EXPECT_EQ(d.sizeAdded, d.sizeNow);
        EXPECT_EQ(d.attributesAdded, d.attributesNow);
        EXPECT_EQ(d.createdAdded, d.createdNow);
        EXPECT_EQ(d.lastChecked, "Database unchecked until now.");
        // The full stop is added to the text that the fixture's fileTypeText returns.
        EXPECT_EQ(d.fileType, "Plain Text Document.");
        EXPECT_EQ(d.digestTruncated, algorithm == crypto::DigestAlgorithm::Sha512);
        EXPECT_FALSE(d.databaseIndexChanged);

        ASSERT_EQ(f.dialogs.summaries.size(), 1u);
        const CheckSummary& s = f.dialogs.summaries[0];
        // Of 4 listed files the deleted one is unchecked, which leaves 3 checked: 1 changed and 2
        // identical. The file with new times counts as identical, because its digest still
        // matches.
        EXPECT_EQ(s.totalListed, "4");
        EXPECT_EQ(s.filesListed, "4");
        EXPECT_EQ(s.filesChecked, "3");
        EXPECT_EQ(s.filesUnchecked, "1");
        EXPECT_EQ(s.filesChanged, "1");
        EXPECT_EQ(s.filesIdentical, "2");
        EXPECT_EQ(s.name[0], f.database);

        // The last-checked time is added as fields 6 and 7, then replaced by the next check.
        const std::string recordAfter = RecordLineOf(f.indexText(), f.database);
        EXPECT_EQ(FieldCount(recordAfter), 7u);
        // The last two characters of the old record are left out of the comparison; everything
        // before them must survive the rewrite unchanged.
        EXPECT_EQ(recordAfter.substr(0, recordBefore.size() - 2),
                  recordBefore.substr(0, recordBefore.size() - 2));
        // Clears the recorded dialogs in place. The modified file is reported again below, since
        // the preset answer of the first check left its entry as it was.
        f.dialogs = {};
        f.check();
        ASSERT_EQ(f.dialogs.details.size(), 1u);
        EXPECT_NE(f.dialogs.details[0].lastChecked.find("Database last checked:   "),
                  std::string::npos);
        EXPECT_EQ(FieldCount(RecordLineOf(f.indexText(), f.database)), 7u);
        EXPECT_FALSE(platform::TryStat(crypto::DatabaseWorkingCopyName(f.database)));
    }
}

TEST(CheckAllFiles, ATamperedOrUnrecordedDatabaseIsNotChecked) {
    CheckFixture f;
    WriteFile(f.tree + "/a", "a");
    f.makeDatabase({f.tree + "/a"}, crypto::DigestAlgorithm::Md5);
    // Kept to prove that a check that ends on a changed seal writes nothing to the index, not even
    // the time of the check.
    const std::string index = ReadFile(crypto::InFolder(f.backupFolder, "Database Index"));

    std::string stored = ReadFile(f.database);
    // Flipping one bit of the encrypted file is enough to break the seal.
    stored[0] ^= 1;
    WriteFile(f.database, stored);
    EXPECT_EQ(f.check().end, CheckResult::End::SealChanged);
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{
                                      f.database + " database file has been changed and cannot be "
                                                   "checked!"}));
    EXPECT_TRUE(f.dialogs.summaries.empty());
    EXPECT_EQ(ReadFile(crypto::InFolder(f.backupFolder, "Database Index")), index);
    EXPECT_FALSE(platform::TryStat(crypto::DatabaseWorkingCopyName(f.database)));

    f.prompter.clear();
    // The database file is still the damaged one, so the missing record is reported ahead of any
    // word about the seal.
    crypto::RemoveDatabaseIndexRecord(f.indexAccess(), f.database);
    EXPECT_EQ(f.check().end, CheckResult::End::NoRecord);
    ASSERT_EQ(f.prompter.texts().size(), 1u);
    EXPECT_NE(f.prompter.texts()[0].find("has no record in the Database Index"), std::string::npos);
    // A count of zero ends the check first, even though this database has neither a record nor a
    // sound file.
    EXPECT_EQ(f.check(0).end, CheckResult::End::NothingListed);
}

TEST(CheckAllFiles, SpecialFilesAreNotCheckableAndEmptyFilesNeedNoScale) {
    CheckFixture f;
    const std::string fifo = f.tree + "/fifo", empty = f.tree + "/empty";
    // The path starts as a regular file so that makeDatabase() can digest and list it; the pipe
    // takes its place afterwards.
    WriteFile(fifo, "");
    WriteFile(empty, "");
    f.makeDatabase({fifo, empty}, crypto::DigestAlgorithm::Sha256);
    ::unlink(fifo.c_str());
    MakeFifo(fifo); // a reader that opened it would wait for ever

    const CheckResult result = f.check();
    EXPECT_EQ(result.end, CheckResult::End::Completed);
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{"Couldn't check " + fifo + "\nReason: InvalidFile."}));
    EXPECT_EQ(f.dialogs.summaries.at(0).filesUnchecked, "1");
    // The empty file gets through although there is no size by which to scale its progress, and it
    // counts as identical.
    EXPECT_EQ(f.dialogs.summaries.at(0).filesIdentical, "1");
}

TEST(CheckAllFiles, CancelShowsNoSummaryButRecordsTheCheck) {
    CheckFixture f;
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(f.tree + "/f" + std::to_string(i));
        WriteFile(files.back(), RandomBytes(3 << 20, i));
    }
    f.makeDatabase(files, crypto::DigestAlgorithm::Sha1);
    // The hook runs whenever the window is pumped, so it has to wait until the second file is the
    // one on show before it cancels.
    f.onWindow = [&](RecordingProgress& window) {
        if (window.text(ui::progress_ids::kCheckFile) == files[1])
            window.pressCancel();
    };
    EXPECT_EQ(f.check().end, CheckResult::End::Cancelled);
    EXPECT_TRUE(f.dialogs.summaries.empty());
    // 7 fields and not 5 show that the time of the check was written despite the cancel.
    EXPECT_EQ(FieldCount(RecordLineOf(f.indexText(), f.database)), 7u);
    EXPECT_FALSE(platform::TryStat(crypto::DatabaseWorkingCopyName(f.database)));
}

// kill -9 while the check digests a file, then the next start: nothing plain is left in any folder
// the check writes (the database's, the installation's).
TEST(CheckAllFiles, ACheckKilledPartWayLeavesNoPlainCopyAfterTheNextStart) {
    CheckFixture f;
    const std::string listed = f.tree + "/listed";
    WriteFile(listed, RandomBytes(3 << 20, 5));
    f.makeDatabase({listed}, crypto::DigestAlgorithm::Sha256);
    f.onWindow = [](RecordingProgress&) { CrashNow(); };
    // The check has to run in a process of its own, as the kill would otherwise end the test too.
    // What it left on disk is then seen from here.
    EXPECT_TRUE(EndsKilled([&] { f.check(); }));

    // These two calls stand for the next start: the first goes by folders, the second by the
    // databases registered in the index. Both must run before the tree is searched for plain
    // copies.
    database::WipeStaleWorkingCopies({f.backupFolder, {}, f.installFolder});
    database::WipeRegisteredWorkingCopies(f.indexAccess(), store::BackupCopySettings{});
    EXPECT_EQ(PlainCopiesUnder(f.root, listed), std::vector<std::string>{});
}

TEST(CheckAllFiles, UpdatesResumeAfterTheEntriesKeptAndMoveTheEntryLast) {
    CheckFixture f;
    const std::string a = f.tree + "/a", b = f.tree + "/b", c = f.tree + "/c";
    WriteFile(a, "a1");
    WriteFile(b, "b1");
    WriteFile(c, "c1");
    f.makeDatabase({a, b, c}, crypto::DigestAlgorithm::Md5);
    // Taken before the check, so that the backup store can be compared byte for byte after an
    // update that must not touch it.
    const std::string backupFileBefore = ReadFile(f.backupAccess().store.filePath);
    const std::string backupIndexBefore = crypto::ReadBackupIndexText(f.backupAccess());
    WriteFile(a, "a2");
    WriteFile(b, "b2 longer");

    // a is ignored and stays in place; b is updated: the walk goes on with c, then meets b again.
    f.dialogs.actions = {ChangeAction::Ignore, ChangeAction::UpdateKeepBackup};
    // The list starts as a, b, c. Updating b moves it to the end, giving a, c, b, so the walk
    // meets b a second time. It then matches its new entry, which is why there are two dialogs and
    // not three, and b still counts once among the 3 files checked.
    const CheckResult result = f.check();
    EXPECT_EQ(f.checkedFiles(), (std::vector<std::string>{a, b, c, b}));
    EXPECT_TRUE(result.entriesRewritten);
    EXPECT_EQ(f.dialogs.details.size(), 2u);
    EXPECT_EQ(f.dialogs.summaries.at(0).filesChecked, "3");

    const std::string text = f.databaseText();
    const std::vector<std::string_view> lines = platform::SplitLines(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(filecontents::EntryLinePath(lines[0]), a);
    EXPECT_EQ(filecontents::EntryLinePath(lines[2]), b);
    // Every writer gives the size field the same 12-character form.
    EXPECT_EQ(platform::SplitFields(lines[2])[2], "           9");
    EXPECT_EQ(platform::SplitFields(lines[2])[2].size(), platform::SplitFields(lines[0])[2].size());
    // The database was encrypted anew with the moved entry, so its seal must have been recorded
    // anew as well, or the next check would refuse it.
    EXPECT_EQ(crypto::VerifyDatabaseSeal(f.indexAccess(), f.database), crypto::SealState::Match);
    // Choice 2 leaves the backup store alone.
    EXPECT_EQ(ReadFile(f.backupAccess().store.filePath), backupFileBefore);
    EXPECT_EQ(crypto::ReadBackupIndexText(f.backupAccess()), backupIndexBefore);

    // Choice 1 renews the copy; the next check finds nothing.
    WriteFile(c, "c2");
    f.dialogs = {};
    f.dialogs.actions = {ChangeAction::Ignore, ChangeAction::UpdateAndRenewBackup};
    f.check();
    // The list is now a, c, b. Updating c makes it a, b, c, so the walk goes from c to b and then
    // meets c again.
    EXPECT_EQ(f.checkedFiles(), (std::vector<std::string>{a, c, b, c}));
    const auto copy = crypto::FindBackupCopy(f.backupAccess(), c);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->entry.size, 2u);
    f.dialogs = {};
    f.check();
    EXPECT_EQ(f.dialogs.details.size(), 1u); // only a, still ignored
}

TEST(CheckAllFiles, AChangedDatabaseIndexOffersOnlyIgnore) {
    CheckFixture f;
    const std::string index = crypto::InFolder(f.backupFolder, "Database Index");
    WriteFile(f.tree + "/x", "x");
    f.makeDatabase({f.tree + "/x"}, crypto::DigestAlgorithm::Md5);
    // List the index itself: the index changes as soon as the database is re-sealed.
    const crypto::FileDigest digest = crypto::DigestFile(index, crypto::DigestAlgorithm::Md5);
    std::string text = f.databaseText() +
                       filecontents::FormatEntryLine(filecontents::MakeFileContentsEntry(
                           index, std::string(32, '0'), digest.facts)) +
                       "\r\n";
    crypto::EncryptFromMemory(f.database, text, f.key, crypto::DatabaseIv(f.database));
    // The text was replaced behind the engine's back, so without a new seal the check would end at
    // once with SealChanged.
    f.recordDatabaseSeal(f.database);
    // makeDatabase() counted one file, and check() hands this number to the engine.
    f.fileCount = 2;
    // The dialog answers with an update all the same, to show that the engine does not carry it
    // out for the index.
    f.dialogs.actions = {ChangeAction::UpdateKeepBackup};
    const CheckResult result = f.check();
    ASSERT_EQ(f.dialogs.details.size(), 1u);
    EXPECT_TRUE(f.dialogs.details[0].databaseIndexChanged);
    EXPECT_FALSE(result.entriesRewritten);
}
