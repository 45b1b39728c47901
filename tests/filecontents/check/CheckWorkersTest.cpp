#include "CheckFixture.h"
#include "crypto/FileDigest.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/RecordText.h"
#include "support/FailingRead.h"
#include "support/RecordingCheckObserver.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <utility>

using namespace checktest;
using namespace filecontents;
using namespace testsupport;

// The check digests ahead of the entry in hand on as many threads as it is given; whatever the
// number, the user meets the same prompts in the same order and the stored files end the same.
namespace {

constexpr crypto::DigestAlgorithm kAlgorithm = crypto::DigestAlgorithm::Md5;

std::string Digest(const std::string& bytes) {
    return crypto::DigestBuffer(crypto::DigestAlgorithm::Sha256, bytes.data(), bytes.size());
}

// Lists the file last in the database, with its digest as it is now.
void ListAlso(CheckFixture& f, const std::string& path) {
    const crypto::FileDigest digest = crypto::DigestFile(path, kAlgorithm);
    const std::string text = f.databaseText() +
                             filecontents::FormatEntryLine(filecontents::MakeFileContentsEntry(
                                 path, digest.hex, digest.facts)) +
                             "\r\n";
    crypto::EncryptFromMemory(f.database, text, f.key, crypto::DatabaseIv(f.database));
    f.recordDatabaseSeal(f.database);
    ++f.fileCount;
}

// Puts every file below the root back as the snapshot has it; files that were not changed keep
// their times, so an entry updated again records the same facts.
void PutBack(const CheckFixture& f, const std::map<std::string, std::string>& snapshot) {
    for (const std::string& name : f.files())
        if (!snapshot.contains(name))
            std::filesystem::remove(f.root + "/" + name);
    for (const auto& [name, bytes] : snapshot) {
        const std::string path = f.root + "/" + name;
        if (!std::filesystem::exists(path) || ReadFile(path) != bytes)
            WriteFile(path, bytes);
    }
}

// What the user saw of a check, in order, and what it left stored (the Database Index aside: it
// holds the time of the check).
std::vector<std::string> Outcome(CheckFixture& f) {
    std::vector<std::string> seen;
    for (const std::string& file : f.checkedFiles())
        seen.push_back("checked " + file);
    for (const std::string& text : f.prompter.texts())
        seen.push_back("said " + text);
    for (const ChangedFileDetails& d : f.dialogs.details)
        seen.push_back("details " + d.path + " " + d.digestAdded + " " + d.digestNow);
    for (const CheckSummary& s : f.dialogs.summaries)
        seen.push_back("summary " + s.filesListed + " " + s.filesChecked + " " + s.filesChanged +
                       " " + s.filesIdentical + " " + s.filesUnchecked);
    seen.push_back("database " + f.databaseText());
    seen.push_back("backup file " + Digest(ReadFile(f.backupAccess().store.filePath)));
    seen.push_back("backup index " + crypto::ReadBackupIndexText(f.backupAccess()));
    for (const std::string& name : f.files())
        if (!name.starts_with("inst/Backup Files/") && !name.starts_with("inst/Databases/"))
            seen.push_back("file " + name + " " + Digest(ReadFile(f.root + "/" + name)));
    return seen;
}

} // namespace

// Changes answered in turn with a restore, an update, an ignore and an update that renews the
// backup copy, among files large enough for later ones to be digested first, and for the largest
// to be digested from the start. The restored file is listed again after it, and the Backup File
// after the renewed entry, so a digest taken ahead of the restore or the renewal would tell of a
// change that is gone or hide one that was made.
TEST(CheckWorkers, AnsweredChangesEndTheSameWithOneOrEightWorkers) {
    CheckFixture f;
    std::vector<std::string> files;
    const auto add = [&](const std::string& name, const std::string& bytes) {
        files.push_back(f.tree + "/" + name);
        WriteFile(files.back(), bytes);
        return files.back();
    };
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i);
        add(name, i % 8 == 0 ? RandomBytes(300000 + i * 1000, i) : "small " + name);
    }
    const std::string restored = add("restored", "as recorded");
    files.push_back(restored); // listed again: once restored, it is found as recorded
    const std::string updated = add("updated", "updated: as recorded");
    add("f40", RandomBytes(500000, 40));
    const std::string ignored = add("ignored", "ignored: as recorded");
    const std::string renewed = add("renewed", "renewed: as recorded");
    f.makeDatabase(files, kAlgorithm);
    const std::string backupFile = f.backupAccess().store.filePath;
    ListAlso(f, backupFile);
    for (const std::string& file : {restored, updated, ignored, renewed})
        WriteFile(file, "changed since: " + file);
    const std::map<std::string, std::string> before = f.fileBytes();

    std::vector<std::string> outcomes[2];
    const size_t workerCounts[2] = {1, 8};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(workerCounts[run]);
        PutBack(f, before);
        f.prompter.clear();
        f.dialogs = {};
        f.dialogs.actions = {ChangeAction::Restore, ChangeAction::UpdateKeepBackup,
                             ChangeAction::Ignore, ChangeAction::UpdateAndRenewBackup,
                             ChangeAction::Ignore};
        f.dialogs.fates = {ChangedFileAction::MoveToChangedFiles};
        f.workers = workerCounts[run];
        f.largeFileBytes = 256 * 1024;
        EXPECT_EQ(f.check().end, CheckResult::End::Completed);
        outcomes[run] = Outcome(f);

        std::vector<std::string> changed;
        for (const ChangedFileDetails& d : f.dialogs.details)
            changed.push_back(d.path);
        EXPECT_EQ(changed,
                  (std::vector<std::string>{restored, updated, ignored, renewed, backupFile}));
        EXPECT_EQ(ReadFile(restored), "as recorded");
        EXPECT_EQ(crypto::VerifyDatabaseSeal(f.indexAccess(), f.database),
                  crypto::SealState::Match);
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
}

// The largest files are digested from the start of the check, beside the workers. Once a change
// is reported, what was digested of them is dropped, as the user may take a while to answer: a
// large file far behind the change, changed while the change is shown, is found changed.
TEST(CheckWorkers, ALargeFileChangedWhileAnEarlierChangeIsShownIsFoundChanged) {
    CheckFixture f;
    std::vector<std::string> files = {f.tree + "/a"};
    WriteFile(files[0], "a");
    for (int i = 0; i < 300; ++i) {
        files.push_back(f.tree + "/s" + std::to_string(i));
        WriteFile(files.back(), "small " + std::to_string(i));
    }
    const std::string large = f.tree + "/z_large";
    files.push_back(large);
    WriteFile(large, RandomBytes(1 << 20, 3));
    f.makeDatabase(files, kAlgorithm);
    WriteFile(files[0], "a changed");

    struct ChangingObserver : RecordingCheckObserver<FileContentsChange> {
        std::function<void()> whileShown;
        ui::CheckDecision onChange(const FileContentsChange& change) override {
            if (whileShown)
                std::exchange(whileShown, {})();
            return RecordingCheckObserver::onChange(change);
        }
    };
    ChangingObserver observer;
    observer.whileShown = [&large] { WriteFile(large, RandomBytes(1 << 20, 4)); };
    // The first file is slow to read, so the large one is digested before its change is shown.
    const FailingRead slow(files[0],
                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    f.workers = 8;
    f.largeFileBytes = 512 * 1024;
    f.checkReportingTo(observer);

    std::vector<std::string> changed;
    for (const FileContentsChange& change : observer.changes)
        changed.push_back(change.path);
    EXPECT_EQ(changed, (std::vector<std::string>{files[0], large}));
}

// A cancel while later changed files have been digested ahead: the change before it is updated,
// and nothing after it is reported or written.
TEST(CheckWorkers, ACancelCommitsNothingAfterTheEntryInHand) {
    for (const size_t workers : {1, 8}) {
        SCOPED_TRACE(workers);
        CheckFixture f;
        std::vector<std::string> files;
        for (const std::string name : {"a", "b", "c", "d", "e"}) {
            files.push_back(f.tree + "/" + name);
            WriteFile(files.back(), name == std::string("a") ? RandomBytes(600000, 1) : name);
        }
        f.makeDatabase(files, kAlgorithm);
        for (size_t i = 1; i < files.size(); ++i)
            WriteFile(files[i], "changed " + files[i]);
        const std::string text = f.databaseText();

        RecordingCheckObserver<FileContentsChange> observer;
        observer.decisions = {ui::CheckDecision::Update, ui::CheckDecision::Update,
                              ui::CheckDecision::Update, ui::CheckDecision::Update};
        observer.cancelAt = files[2];
        f.workers = workers;
        f.checkReportingTo(observer);

        EXPECT_EQ(observer.events,
                  (std::vector<std::string>{"item " + files[0], "item " + files[1],
                                            "change " + files[1], "item " + files[2], "finished"}));
        EXPECT_TRUE(observer.totals.cancelled);
        // b's entry was updated (and moved last); c, d and e, digested ahead, stay as recorded.
        const std::string after = f.databaseText();
        const std::vector<std::string_view> lines = platform::SplitLines(after);
        const std::vector<std::string_view> recorded = platform::SplitLines(text);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], recorded[0]);
        EXPECT_EQ((std::vector(lines.begin() + 1, lines.begin() + 4)),
                  (std::vector(recorded.begin() + 2, recorded.end())));
        EXPECT_EQ(filecontents::EntryLinePath(lines[4]), files[1]);
        EXPECT_NE(lines[4], recorded[1]);
    }
}

// A file whose reads fail, digested by a worker while the committer still waits on a large file
// before it: it is reported in its place, and the check goes on after it.
TEST(CheckWorkers, AFileThatCannotBeReadIsReportedInItsPlace) {
    for (const size_t workers : {1, 8}) {
        SCOPED_TRACE(workers);
        CheckFixture f;
        std::vector<std::string> files;
        for (const std::string name : {"large", "a", "unreadable", "b"}) {
            files.push_back(f.tree + "/" + name);
            WriteFile(files.back(), name == std::string("large") ? RandomBytes(3 << 20, 2) : name);
        }
        f.makeDatabase(files, kAlgorithm);

        const FailingRead failing(files[2]);
        RecordingCheckObserver<FileContentsChange> observer;
        f.workers = workers;
        f.checkReportingTo(observer);

        EXPECT_GT(failing.refusals(), 0);
        EXPECT_EQ(observer.events, (std::vector<std::string>{"item " + files[0], "item " + files[1],
                                                             "item " + files[2],
                                                             "unreadable " + files[2] + " Generic.",
                                                             "item " + files[3], "finished"}));
        EXPECT_EQ(observer.totals.unchecked, 1);
        EXPECT_EQ(observer.totals.identical, 3);
    }
}

// Far more entries than the workers have out at first, so they go on ahead further as the
// committer settles jobs and hand back runs of many jobs at once: every entry is still taken up
// in the listed order, once, and each change is reported right after its own entry.
TEST(CheckWorkers, ManyJobsAheadComeBackInTheListedOrderWithEachChangeAfterItsEntry) {
    CheckFixture f;
    std::vector<std::string> files;
    for (int i = 0; i < 300; ++i) {
        files.push_back(f.tree + "/d" + std::to_string(i / 100) + "/f" + std::to_string(i));
        std::filesystem::create_directories(f.tree + "/d" + std::to_string(i / 100));
        WriteFile(files.back(), "file " + std::to_string(i));
    }
    f.makeDatabase(files, kAlgorithm);
    std::vector<std::string> expected;
    for (size_t i = 0; i < files.size(); ++i) {
        expected.push_back("item " + files[i]);
        if (i % 37 == 3) {
            WriteFile(files[i], "changed " + std::to_string(i));
            expected.push_back("change " + files[i]);
        }
    }
    expected.push_back("finished");
    // Four workers have 128 entries out at first.
    for (const size_t workers : {1, 4}) {
        SCOPED_TRACE(workers);
        RecordingCheckObserver<FileContentsChange> observer;
        f.workers = workers;
        f.checkReportingTo(observer);
        EXPECT_EQ(observer.events, expected);
    }
}
