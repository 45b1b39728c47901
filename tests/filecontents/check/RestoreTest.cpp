/*
 * Restores changed files from the backup store and checks the result on disk, the messages shown
 * and the outcome returned. The tests write files, make a database with backup copies, take a
 * file's digest, change the file and then ask for the restore. That order matters: the request
 * carries the digest the copy has to match, so it is taken while the file still holds its recorded
 * contents. The fixture's link function replaces hard linking to force a chosen error, and the
 * environment's pump callback gives a point inside a running restore at which to watch it or kill
 * it.
 */
#include "CheckFixture.h"
#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "database/ShutdownCleanup.h"
#include "filecontents/check/RestoreFile.h"
#include "filecontents/check/UpdateEntry.h"
#include "platform/SafeFile.h"
#include "support/CrashRun.h"
#include "support/TmpfsMount.h"
#include "ui/FailureText.h"
#include "ui/PumpPacer.h"
#include "ui/StatusBar.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace checktest;
using namespace filecontents;
using namespace testsupport;

namespace {

// Counts the folder's direct entries, hidden ones included but not "." and "..", so a leftover
// temporary raises the number whatever its name.
int EntriesIn(const std::string& folder) {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder),
                                          std::filesystem::directory_iterator()));
}

// The digest is what the backup copy must match, so a caller that expects success takes it before
// changing the file. The algorithm is fixed to SHA-512, and the databases in these tests are made
// with the same one.
RestoreRequest RequestFor(CheckFixture& f, const std::string& path, const std::string& digest,
                          ChangedFileAction action, uint8_t code = 0x80) {
    RestoreRequest request;
    request.databasePath = f.database;
    request.filePath = path;
    request.attributeCode = code;
    request.action = action;
    request.expectedDigest = digest;
    request.algorithm = crypto::DigestAlgorithm::Sha512;
    return request;
}

std::string Sha512(const std::string& path) {
    return crypto::DigestFile(path, crypto::DigestAlgorithm::Sha512).hex;
}

// Renews the file's copy on its own, as the update of its entry does.
bool Renew(CheckFixture& f, const std::string& file, char letter) {
    // Both files of the store are planned before the new copy is prepared, and the renewal counts
    // only once commit() reports Stored. When the preparation fails, the function returns without
    // committing, so the store keeps its old contents.
    const crypto::BackupStore store = f.backupAccess().store;
    crypto::PreparedCommit commit(f.backupFolder);
    commit.plan({store.filePath, store.indexPath});
    ui::NoStatusBar status;
    if (!PrepareRenewedBackupCopy(f.backupAccess(), file, letter, f.prompter, commit, status, {},
                                  crypto::RecordedDatabaseSeal(f.backupAccess().store, f.key)))
        return false;
    return commit.commit() == crypto::CommitState::Stored;
}

// Whether the restore has verified its copy: the pumps that follow are those of the changed file's
// copy into Changed Files.
bool CopyingAside(const RecordingStatus& status) {
    // A successful restore sets four texts: "Initiating File Restoration...", "Processing...",
    // "Restoring File..." and "Ready". Should the restore set one more or one fewer before the
    // copy, this no longer turns true at the right time, and the tests that label or kill the
    // copying step miss it.
    return status.texts.size() == 4 && status.texts.back() == "Ready";
}

} // namespace

TEST(Restore, EncryptedAndPlainCopiesWithEitherActionAreVerifiedAndPutBack) {
    for (const char letter : {crypto::kCopyEncrypted, crypto::kCopyPlain}) {
        for (const auto action :
             {ChangedFileAction::Delete, ChangedFileAction::MoveToChangedFiles}) {
            SCOPED_TRACE(std::string(1, letter) + std::to_string(static_cast<int>(action)));
            CheckFixture f;
            // The path of the first file starts with the whole path of the second. A lookup that
            // compared only the beginning would stop at a.txt2, which is listed earlier, and put
            // back the wrong contents.
            const std::string first = f.tree + "/a.txt2", file = f.tree + "/a.txt";
            const std::string original = RandomBytes(70000, 9);
            WriteFile(first, "listed first, and its name begins with the other's");
            WriteFile(file, original);
            ::chown(file.c_str(), 1234, 4321);
            ::chmod(file.c_str(), 0640);
            f.makeDatabase({first, file}, crypto::DigestAlgorithm::Sha512, letter);
            const std::string digest = Sha512(file);
            WriteFile(file, "changed");
            // With the plain name and number 1 taken, the first free name is a.txt.CHANGED2. Both
            // older files must keep their contents, which the checks after the restore confirm.
            WriteFile(f.changedFolder + "a.txt.CHANGED", "older");
            WriteFile(f.changedFolder + "a.txt.CHANGED1", "older still");

            const RestoreOutcome outcome =
                RestoreWithMessages(RequestFor(f, file, digest, action), f.restoreEnvironment(),
                                    RestorePlace::CheckAllFiles);
            EXPECT_TRUE(outcome.restored);
            EXPECT_EQ(f.prompter.texts(),
                      (std::vector<std::string>{file + " successfully restored."}));
            EXPECT_EQ(ReadFile(file), original);
            // Owner, group and mode were set before the database was made, and the restored file
            // has to carry them. Giving a file to another owner needs the privilege to do so, so
            // these checks depend on the test running with it.
            const platform::FileFacts facts = platform::Stat(file);
            EXPECT_EQ(facts.uid, 1234u);
            EXPECT_EQ(facts.gid, 4321u);
            EXPECT_EQ(facts.mode & 07777, 0640u);
            EXPECT_EQ(ReadFile(f.changedFolder + "a.txt.CHANGED"), "older");
            EXPECT_EQ(ReadFile(f.changedFolder + "a.txt.CHANGED1"), "older still");
            if (action == ChangedFileAction::MoveToChangedFiles) {
                EXPECT_EQ(outcome.keptAs, f.changedFolder + "a.txt.CHANGED2");
                EXPECT_EQ(ReadFile(f.changedFolder + "a.txt.CHANGED2"), "changed");
            } else {
                // With Delete nothing is kept, so the name the other action would have used stays
                // free.
                EXPECT_FALSE(platform::TryStat(f.changedFolder + "a.txt.CHANGED2"));
            }
        }
    }
}

TEST(Restore, AChangedFileThatCannotBeKeptStaysAndNothingIsRestored) {
    CheckFixture f;
    const std::string file = f.tree + "/x";
    WriteFile(file, "original");
    f.makeDatabase({file}, crypto::DigestAlgorithm::Sha512);
    const std::string digest = Sha512(file);
    WriteFile(file, "changed");

    struct Case {
        const char* name;
        // Takes the place of the hard link and returns an errno value. EEXIST sends the restore on
        // to the next name, while EXDEV makes it give up linking and copy the file instead.
        LinkFunction link;
        bool restored;
    };
    int calls = 0;
    const std::vector<Case> cases = {
        {"every name taken",
         [&](const std::string&, const std::string&) {
             ++calls;
             return EEXIST;
         },
         false},
        {"other file system", [](const std::string&, const std::string&) { return EXDEV; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, so that a case does not depend on whether the one before it
        // restored the file.
        WriteFile(file, "changed");
        f.prompter.clear();
        f.link = c.link;
        const RestoreOutcome outcome =
            RestoreWithMessages(RequestFor(f, file, digest, ChangedFileAction::MoveToChangedFiles),
                                f.restoreEnvironment(), RestorePlace::CheckAllFiles);
        EXPECT_EQ(outcome.restored, c.restored);
        if (c.restored) {
            EXPECT_EQ(ReadFile(file), "original");
            EXPECT_EQ(ReadFile(outcome.keptAs), "changed");
        } else {
            // Nothing is put back when the changed file cannot be kept, because restoring over it
            // would lose its contents.
            EXPECT_EQ(ReadFile(file), "changed");
            EXPECT_EQ(f.prompter.texts(),
                      (std::vector<std::string>{"Couldn't restore " + file +
                                                " at this time.\nEvery name from x.CHANGED to "
                                                "x.CHANGED9999 is taken in " +
                                                f.changedFolder + "."}));
        }
    }
    // One call for each name tried: x.CHANGED without a number, then x.CHANGED1 to x.CHANGED9999,
    // which makes 1 + 9999 = 10000. The second case uses a link function that does not count.
    EXPECT_EQ(calls, 10000);
}

namespace {

// Fills a file system up to its last byte.
void FillUp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The ASSERT macros return from the function they stand in, which is why this helper returns
    // void.
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    // A short write still returns a positive count, so the loop goes on until a write fails
    // outright.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // When a whole block no longer goes in, single bytes use up whatever room may be left.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

} // namespace

// A Changed Files folder that cannot take the changed file: nothing is restored, and the message
// says why, naming the file or folder that failed, in every place.
TEST(Restore, AChangedFilesFolderThatCannotTakeTheFileSaysWhy) {
    const std::string unsafe =
        "\n\nThe folder is a symlink, belongs to another user or others may write in it, so "
        "someone else could choose where the changed file goes. Darirudizi does not use it.";
    // The symlink case runs first, so a machine that cannot mount a tmpfs still checks it before
    // the other case skips the test.
    for (const bool symlinked : {true, false}) {
        SCOPED_TRACE(symlinked);
        CheckFixture f;
        const std::string file = f.tree + "/x";
        WriteFile(file, "original");
        f.makeDatabase({file}, crypto::DigestAlgorithm::Sha512);
        const std::string digest = Sha512(file);
        // Declared outside the branch so the mount lasts for the whole round, and after the
        // fixture so it is destroyed before the fixture is.
        std::optional<TmpfsMount> full;
        std::string reason;
        if (symlinked) {
            // The fixture's folder path ends in a slash, which is cut off here because the symlink
            // has to be made under the folder's bare name.
            const std::string folder = f.changedFolder.substr(0, f.changedFolder.size() - 1);
            std::filesystem::remove_all(folder);
            MakeDirs(f.file("elsewhere"));
            MakeSymlink(f.file("elsewhere"), folder);
            reason = "\nReason: InvalidFile. (" + f.changedFolder + ")" + unsafe;
        } else {
            // A tmpfs is a file system of its own, so a hard link from the monitored folder into
            // it is refused. The changed file has to be copied, and that needs room the filler has
            // taken.
            full.emplace(f.changedFolder, "size=64k");
            if (!full->mounted())
                GTEST_SKIP() << "cannot mount a tmpfs here";
            FillUp(f.changedFolder + "filler");
            reason = "\nReason: DiskFull. (" + f.changedFolder + "x.CHANGED)";
        }
        // 256 << 10 is 262144 bytes, four times the size of the 64k mount, so the file could not
        // fit there even without the filler.
        WriteFile(file, RandomBytes(256 << 10, 5));

        const std::string couldnt = "Couldn't restore " + file + " at this time.";
        const RestoreRequest request =
            RequestFor(f, file, digest, ChangedFileAction::MoveToChangedFiles);
        // This call only returns the reason. The prompter is expected to hold two messages
        // afterwards, one for each RestoreWithMessages call, so the direct call must not show any.
        EXPECT_EQ(RestoreFileFromBackup(request, f.restoreEnvironment()).reason, couldnt + reason);
        RestoreWithMessages(request, f.restoreEnvironment(), RestorePlace::CheckAllFiles);
        RestoreWithMessages(request, f.restoreEnvironment(), RestorePlace::StandardPass);
        // The two places word the same failure differently: the standard pass adds the advice to
        // close the application before the reason, while the check of all files gives the reason
        // alone.
        EXPECT_EQ(
            f.prompter.texts(),
            (std::vector<std::string>{couldnt + reason,
                                      couldnt + " Close the application and try again." + reason}));
        EXPECT_EQ(ReadFile(file), RandomBytes(256 << 10, 5));
        EXPECT_EQ(EntriesIn(f.tree), 1); // no temporary left beside it
    }
}

// A changed file that cannot be linked into Changed Files (a file system that refuses hard links,
// or another file system) is copied there, and a copy kept by an earlier restore keeps its name.
TEST(Restore, AChangedFileThatCannotBeLinkedIsCopiedAsideUnderAFreeName) {
    // The first round gets EPERM from a replaced link function, the second uses a real second file
    // system. The round that needs a mount comes last, so the other has already run if the test is
    // skipped.
    for (const bool otherFileSystem : {false, true}) {
        SCOPED_TRACE(otherFileSystem);
        CheckFixture f;
        std::optional<TmpfsMount> other;
        std::string folder = f.tree;
        if (otherFileSystem) {
            other.emplace(f.file("small"), "size=4m");
            if (!other->mounted())
                GTEST_SKIP() << "cannot mount a tmpfs here";
            // Here the monitored file lies on the small mount and Changed Files stays on the
            // fixture's own file system, so linking has to cross from one to the other.
            folder = other->path();
        } else {
            f.link = [](const std::string&, const std::string&) { return EPERM; };
        }
        const std::string file = folder + "/report.doc";
        WriteFile(file, "the original");
        f.makeDatabase({file}, crypto::DigestAlgorithm::Sha512, crypto::kCopyPlain);
        const std::string digest = Sha512(file);
        // Takes the first name, so the copying path must look for a free one too, just as linking
        // does. Overwriting would destroy what an earlier restore kept, and the result is CHANGED1
        // instead.
        WriteFile(f.changedFolder + "report.doc.CHANGED", "kept earlier");
        WriteFile(file, "changed");
        const RestoreOutcome outcome =
            RestoreWithMessages(RequestFor(f, file, digest, ChangedFileAction::MoveToChangedFiles),
                                f.restoreEnvironment(), RestorePlace::CheckAllFiles);
        EXPECT_TRUE(outcome.restored);
        EXPECT_EQ(ReadFile(file), "the original");
        EXPECT_EQ(ReadFile(f.changedFolder + "report.doc.CHANGED"), "kept earlier");
        EXPECT_EQ(outcome.keptAs, f.changedFolder + "report.doc.CHANGED1");
        EXPECT_EQ(ReadFile(outcome.keptAs), "changed");
    }
}

TEST(Restore, ASymlinkPlantedAtTheListedPathIsReplacedNotWrittenThrough) {
    CheckFixture f;
    const std::string file = f.tree + "/config", victim = f.file("victim");
    WriteFile(file, "listed contents");
    WriteFile(victim, "must stay");
    f.makeDatabase({file}, crypto::DigestAlgorithm::Sha512);
    const std::string digest = Sha512(file);
    ::unlink(file.c_str());
    // The link goes in after the digest is taken, since digesting the path now could read the
    // victim instead of the listed file.
    MakeSymlink(victim, file);

    // Code 0x01 replaces the helper's default so that the mode can be checked: the mask 0222 picks
    // the write bits of owner, group and others, and a read-only file has none of them.
    const RestoreOutcome outcome =
        RestoreWithMessages(RequestFor(f, file, digest, ChangedFileAction::Delete, 0x01),
                            f.restoreEnvironment(), RestorePlace::CheckAllFiles);
    EXPECT_TRUE(outcome.restored);
    // Opening the listed path for writing would have followed the link and changed this file. It
    // stays whole because the restore replaces the link itself.
    EXPECT_EQ(ReadFile(victim), "must stay");
    const platform::FileFacts facts = platform::Stat(file);
    EXPECT_TRUE(facts.isRegular());
    EXPECT_EQ(facts.mode & 0222, 0u); // the recorded read-only attribute
    EXPECT_EQ(ReadFile(file), "listed contents");
}

// The owner of a monitored folder swaps it for a symlink to a folder holding a file of the same
// name: the check does not read through it, and the restore writes nothing anywhere.
TEST(Restore, AFolderSwappedForASymlinkIsNeitherCheckedNorWrittenThrough) {
    CheckFixture f;
    const std::string folder = f.tree + "/home/x", file = folder + "/passwd";
    const std::string other = f.file("etc"), victim = other + "/passwd";
    WriteFile(file, "the user's own");
    WriteFile(victim, "root's");
    f.makeDatabase({file}, crypto::DigestAlgorithm::Sha512);
    const std::string digest = Sha512(file);
    WriteFile(file, "changed");
    // The folder goes only after the database and the digest are made, so the entry still
    // describes the real file while its path now leads through the link to the victim.
    std::filesystem::remove_all(folder);
    MakeSymlink(other, folder);

    f.check();
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{"Couldn't check " + file + "\nReason: InvalidFile."}));
    // No details dialog opens: the file counts as one that could not be checked, not as one that
    // changed.
    EXPECT_TRUE(f.dialogs.details.empty());

    const std::string refusal = "Couldn't restore " + file + " at this time.\nReason: InvalidFile.";
    // Both places show the same text for this refusal. The advice to close the application, which
    // the standard pass adds for a full disk, does not appear here.
    for (const RestorePlace place : {RestorePlace::CheckAllFiles, RestorePlace::StandardPass}) {
        f.prompter.clear();
        const RestoreOutcome outcome =
            RestoreWithMessages(RequestFor(f, file, digest, ChangedFileAction::MoveToChangedFiles),
                                f.restoreEnvironment(), place);
        EXPECT_FALSE(outcome.restored);
        ASSERT_EQ(f.prompter.shown().size(), 1u);
        EXPECT_EQ(f.prompter.shown()[0].text, refusal);
        EXPECT_EQ(f.prompter.shown()[0].icon, ui::Icon::Warning);
    }
    // The direct call must refuse with the same reason, and with Delete as well, so the refusal
    // does not depend on the step that keeps the changed file.
    EXPECT_EQ(RestoreFileFromBackup(RequestFor(f, file, digest, ChangedFileAction::Delete),
                                    f.restoreEnvironment())
                  .reason,
              refusal);
    EXPECT_EQ(ReadFile(victim), "root's");
    // The victim is still the only entry, so neither a restored copy nor a temporary was made
    // behind the link. The empty Changed Files folder shows that the victim was not taken there as
    // the changed file either.
    EXPECT_EQ(EntriesIn(other), 1);
    EXPECT_EQ(EntriesIn(f.changedFolder), 0);
}

// Names as long as a folder holds: the restored copy's temporary fits beside them, and the kept
// changed files get shortened names that still differ for names that begin alike.
TEST(Restore, FilesWithTheLongestNamesAreRestoredAndKeptUnderShortenedNames) {
    CheckFixture f;
    // 255 bytes is the longest name common Linux file systems accept. Adding ".CHANGED" would make
    // 263, so the kept name has to be shortened. The two names differ in their last character
    // alone, which plain cutting would drop.
    const std::string a = f.tree + "/" + std::string(255, 'n');
    const std::string b = f.tree + "/" + std::string(254, 'n') + "m";
    WriteFile(a, "original a");
    WriteFile(b, "original b");
    f.makeDatabase({a, b}, crypto::DigestAlgorithm::Sha512);
    const std::string digestA = Sha512(a), digestB = Sha512(b);

    std::vector<std::string> kept;
    // The first file comes round a second time so that its shortened name is already taken and the
    // numbering has to work on a shortened name as well.
    for (const auto& [file, digest] : {std::pair{a, digestA}, {b, digestB}, {a, digestA}}) {
        // The number of files kept so far marks each round's contents ("changed 0", "changed 1",
        // "changed 2"), so a kept file that was overwritten or mixed up with another shows.
        WriteFile(file, "changed " + std::to_string(kept.size()));
        f.prompter.clear();
        const RestoreOutcome outcome =
            RestoreWithMessages(RequestFor(f, file, digest, ChangedFileAction::MoveToChangedFiles),
                                f.restoreEnvironment(), RestorePlace::CheckAllFiles);
        EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{file + " successfully restored."}));
        EXPECT_LE(platform::BaseName(outcome.keptAs).size(), 255u);
        EXPECT_EQ(ReadFile(outcome.keptAs), "changed " + std::to_string(kept.size()));
        kept.push_back(outcome.keptAs);
    }
    EXPECT_EQ(ReadFile(a), "original a");
    EXPECT_EQ(ReadFile(b), "original b");
    // If both names were merely cut, they would come out the same and the second file would be
    // kept as the first one's name plus "1". The names must already differ before a number is
    // added.
    EXPECT_NE(kept[0] + "1", kept[1]);
    // The same file shortens to the same name each time, so its second kept copy differs from the
    // first by the number alone.
    EXPECT_EQ(kept[2], kept[0] + "1");
    EXPECT_EQ(kept[0].substr(kept[0].size() - 8), ".CHANGED");
}

TEST(Restore, FailuresLeaveTheFileAndSayWhy) {
    CheckFixture f;
    const std::string listed = f.tree + "/listed", unlisted = f.tree + "/unlisted";
    WriteFile(listed, "listed");
    WriteFile(unlisted, "unlisted");
    f.makeDatabase({listed}, crypto::DigestAlgorithm::Sha512);
    const std::string digest = Sha512(listed);
    WriteFile(listed, "changed");
    const auto env = f.restoreEnvironment();

    // This file lies in the monitored folder but was not given to the database, so no copy of it
    // exists to restore.
    RestoreWithMessages(RequestFor(f, unlisted, digest, ChangedFileAction::Delete), env,
                        RestorePlace::CheckAllFiles);
    // 128 zeros have the length of a SHA-512 digest in hex, 64 bytes at two digits each. The
    // request is therefore well formed and fails on the comparison: the stored copy is intact but
    // does not match what is expected.
    RestoreWithMessages(RequestFor(f, listed, std::string(128, '0'), ChangedFileAction::Delete),
                        env, RestorePlace::CheckAllFiles);
    // The direct call returns the bare reason, without the closing sentence that the message adds,
    // and shows nothing itself: the prompter holds just the two messages of the calls before it.
    EXPECT_EQ(RestoreFileFromBackup(
                  RequestFor(f, listed, std::string(128, '0'), ChangedFileAction::Delete), env)
                  .reason,
              "The backup file has also been modified!");
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{
                  unlisted + " was not backed up. To enable restoration in future, change "
                             "your settings with the 'Configuration' menu.",
                  "The backup file has also been modified!\n\nBackup file not restored."}));
    EXPECT_EQ(ReadFile(listed), "changed");
    // No temporary is left beside the file: its folder holds the two files and nothing else.
    EXPECT_EQ(EntriesIn(f.tree), 2);

    // A missing backup file: said, and the store made again empty, its copies gone; the next
    // restore finds the file not backed up, not the index damaged.
    f.prompter.clear();
    ::unlink(f.backupAccess().store.filePath.c_str());
    // The first round meets the missing file and has the store made again. The second runs against
    // that new store and must find it consistent but without a copy of this file.
    for (int round = 0; round < 2; ++round)
        RestoreWithMessages(RequestFor(f, listed, digest, ChangedFileAction::Delete), env,
                            RestorePlace::CheckAllFiles);
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{
                  "The backup file associated with this database does not exist!\n\nDarirudizi "
                  "will try to repair the problem.",
                  listed + " was not backed up. To enable restoration in future, change your "
                           "settings with the 'Configuration' menu."}));
    EXPECT_EQ(ReadFile(f.backupAccess().store.filePath), "");
    // The proof throws when the store and its index do not agree, so the rebuilt pair has to be
    // valid as well as empty.
    EXPECT_NO_THROW(crypto::ProveBackupStore(f.backupAccess()));
}

TEST(Restore, ABackupNumberNotWrittenAsTheRecordWritesItIsADamagedIndex) {
    for (const std::string& written :
         {std::string("0"), std::string(" "), std::string("+"), std::string("-")}) {
        SCOPED_TRACE("'" + written + "'");
        CheckFixture f;
        const std::string file = f.tree + "/a.txt";
        WriteFile(file, "recorded");
        f.makeDatabase({file}, crypto::DigestAlgorithm::Sha512);
        const std::string digest = Sha512(file);
        WriteFile(file, "changed");
        // Leading zeros, a trailing blank or a sign: the number still scans, but the record does
        // not read whole, so the store of that number is never read for this database and the
        // index is named damaged.
        const std::string number = std::to_string(f.backupNumber);
        // In the index the number stands between two 0x7F bytes. Including both in the match makes
        // sure the whole field is replaced and not part of a longer number.
        const std::string field = "\x7F" + number + "\x7F";
        // For a number 12 the four rounds write 012, "12 ", +12 and -12 between the same two
        // bytes. The blank goes after the number, the other characters before it.
        const std::string spoilt =
            written == " " ? "\x7F" + number + " \x7F" : "\x7F" + written + number + "\x7F";
        std::string index = f.indexText();
        // The record has the database path, a "*" and one digit ahead of the field, hence the
        // path's length plus 2.
        const size_t at = index.find(f.database + "*") + f.database.size() + 2; // past "*" digit
        // Stops the test if the record is laid out differently, since the replacement would then
        // spoil some other part of the index and the outcome would prove nothing about the number.
        ASSERT_EQ(index.compare(at, field.size(), field), 0);
        index.replace(at, field.size(), spoilt);
        f.writeIndex(index);

        const RestoreOutcome outcome =
            RestoreWithMessages(RequestFor(f, file, digest, ChangedFileAction::Delete),
                                f.restoreEnvironment(), RestorePlace::CheckAllFiles);
        EXPECT_EQ(outcome.failure, RestoreFailure::IndexDamaged);
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{ui::DamagedFileText(f.indexPath)});
        EXPECT_EQ(ReadFile(file), "changed");
    }
}

TEST(Restore, RenewingAMiddleCopyKeepsEveryOtherCopyWhole) {
    for (const char letter : {crypto::kCopyEncrypted, crypto::kCopyPlain}) {
        SCOPED_TRACE(letter);
        CheckFixture f;
        std::vector<std::string> files, contents;
        for (int i = 0; i < 3; ++i) {
            files.push_back(f.tree + "/file" + std::to_string(i));
            // The sizes are 1000, 5097 and 9194 bytes. They all differ, so a copy read from the
            // wrong place or with the wrong length cannot match.
            contents.push_back(RandomBytes(1000 + 4097 * i, i));
            WriteFile(files.back(), contents.back());
        }
        f.makeDatabase(files, crypto::DigestAlgorithm::Sha512, letter);
        // The middle file grows from 5097 to 123457 bytes, so its new copy cannot fit in the old
        // one's place and the copy listed after it must still be found.
        contents[1] = RandomBytes(123457, 77);
        WriteFile(files[1], contents[1]);
        EXPECT_TRUE(Renew(f, files[1], letter));
        const auto entries = crypto::ReadBackupIndex(f.backupAccess());
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[1].path, files[1]);
        EXPECT_EQ(entries[1].size, 123457u);
        // An encrypted copy takes whole 16-byte blocks: 123457 is 7716 blocks and one byte over,
        // so it is stored as 7717 * 16 = 123472 bytes. A plain copy keeps its own length.
        EXPECT_EQ(entries[1].storedLength, letter == crypto::kCopyEncrypted ? 123472u : 123457u);

        // A file that cannot be read leaves the store as it was.
        const std::string fileBefore = ReadFile(f.backupAccess().store.filePath);
        EXPECT_FALSE(Renew(f, f.tree + "/missing", letter));
        EXPECT_EQ(ReadFile(f.backupAccess().store.filePath), fileBefore);
        EXPECT_EQ(crypto::ReadBackupIndex(f.backupAccess()).size(), 3u);

        for (size_t i = 0; i < files.size(); ++i) {
            // Taken before the file is damaged. For the middle file it is the digest of the
            // renewed contents, so its restore succeeds only if the store holds the new copy.
            const std::string digest = Sha512(files[i]);
            WriteFile(files[i], "damaged");
            EXPECT_TRUE(
                RestoreFileFromBackup(RequestFor(f, files[i], digest, ChangedFileAction::Delete),
                                      f.restoreEnvironment())
                    .restored);
            EXPECT_EQ(ReadFile(files[i]), contents[i]);
        }
    }
}

namespace {

void MakeSparse(const std::string& path, off_t size) {
    WriteFile(path, "head");
    // Extending the file leaves a hole that reads as zeros, which gives a large file without
    // writing its blocks.
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

} // namespace

// Cutting the copy out of the backup file, verifying it and copying the changed file to another
// file system each let the window breathe as they go, and the bar moves while the copy is cut out.
// How often they pump is the pacer's rule, tested on its own clock.
TEST(Restore, ALargeRestorePumpsThroughEveryLongStep) {
    CheckFixture f;
    const std::string large = f.tree + "/large", medium = f.tree + "/medium";
    MakeSparse(large, off_t{64} << 20);
    MakeSparse(medium, off_t{3} << 20);
    f.makeDatabase({large, medium}, crypto::DigestAlgorithm::Sha512);
    const std::string largeDigest = Sha512(large), mediumDigest = Sha512(medium);
    WriteFile(large, "changed");
    WriteFile(medium, "changed");
    // Forces the changed file to be copied, the step that would otherwise be a single link with
    // nothing to report.
    f.link = [](const std::string&, const std::string&) { return EXDEV; };
    RecordingStatus status;
    RestoreEnvironment env = f.restoreEnvironment();
    env.status = &status;

    // A pump that takes the whole interval makes every report of progress pump: each step
    // reports as it goes.
    std::set<std::string> steps;
    env.pump = [&] {
        // Names the step each pump falls in. With a bar open it is the bar's text and whether the
        // bar has moved yet; with none open it is the copy aside or "between".
        steps.insert(status.open ? status.shown + (status.stepped > 0 ? " going" : " starting")
                                 : (CopyingAside(status) ? "copying" : "between"));
        std::this_thread::sleep_for(ui::kPumpInterval);
    };
    EXPECT_TRUE(RestoreWithMessages(
                    RequestFor(f, medium, mediumDigest, ChangedFileAction::MoveToChangedFiles), env,
                    RestorePlace::CheckAllFiles)
                    .restored);
    // "between" is not expected, so a pump that comes while no bar is open and before the copy
    // begins fails the test. Both bars must be seen before and after they start to move.
    EXPECT_EQ(steps, (std::set<std::string>{"Initiating File Restoration... starting",
                                            "Initiating File Restoration... going",
                                            "Restoring File... starting", "Restoring File... going",
                                            "copying"}));
    EXPECT_GT(status.calls, 1);
    // The bar has to end full, not merely move.
    EXPECT_EQ(status.stepped, status.total);
    EXPECT_EQ(status.texts,
              (std::vector<std::string>{"Initiating File Restoration...", "Processing...",
                                        "Restoring File...", "Ready"}));

    int pumps = 0;
    // This pump returns at once, so how often it is called depends on the real time the 64 MiB
    // take. The test therefore asks for at least one call and no exact number.
    env.pump = [&] { ++pumps; };
    EXPECT_TRUE(RestoreWithMessages(
                    RequestFor(f, large, largeDigest, ChangedFileAction::MoveToChangedFiles), env,
                    RestorePlace::CheckAllFiles)
                    .restored);
    EXPECT_EQ(ReadFile(f.changedFolder + "large.CHANGED"), "changed");
    EXPECT_GT(pumps, 0);
}

// kill -9 while a restore copies the changed file into Changed Files (another file system): no name
// there leads to part of it, and the next restore keeps the file whole under the first name.
TEST(Restore, ARestoreKilledWhileItCopiesTheChangedFileAsideLeavesNoPartCopy) {
    CheckFixture f;
    const std::string file = f.tree + "/f14.bin";
    WriteFile(file, "original");
    f.makeDatabase({file}, crypto::DigestAlgorithm::Sha512, crypto::kCopyPlain);
    const std::string digest = Sha512(file);
    // 3 MiB, so that progress is reported while part of the copy is still to be written.
    const std::string changed = RandomBytes(3 << 20, 14);
    WriteFile(file, changed);
    f.link = [](const std::string&, const std::string&) { return EXDEV; };
    RecordingStatus status;
    RestoreEnvironment env = f.restoreEnvironment();
    env.status = &status;
    env.pump = [&] {
        if (CopyingAside(status))
            CrashNow(); // a block of the copy is written, more are to come
        std::this_thread::sleep_for(ui::kPumpInterval); // every report of progress pumps
    };
    const RestoreRequest request =
        RequestFor(f, file, digest, ChangedFileAction::MoveToChangedFiles);
    // The kill ends the run inside EndsKilled and not the test itself, which goes on to look at
    // what was left on disk.
    EXPECT_TRUE(
        EndsKilled([&] { RestoreWithMessages(request, env, RestorePlace::CheckAllFiles); }));
    // The folder must be empty, without even a temporary name in it.
    EXPECT_EQ(platform::NamesInFolder(f.changedFolder), std::vector<std::string>{});
    // The next restore has to keep this file whole, so the test stops here if the killed one had
    // already touched it.
    ASSERT_EQ(ReadFile(file), changed);

    // Without the pump nothing kills the second run, and the same request goes through to the end.
    env.pump = {};
    const RestoreOutcome outcome = RestoreWithMessages(request, env, RestorePlace::CheckAllFiles);
    EXPECT_EQ(outcome.keptAs, f.changedFolder + "f14.bin.CHANGED");
    // Compared inside EXPECT_TRUE so that a failure does not print 3 MiB of random bytes.
    EXPECT_TRUE(ReadFile(f.changedFolder + "f14.bin.CHANGED") == changed) << "not kept whole";
    EXPECT_EQ(ReadFile(file), "original");
}

// kill -9 while a restore verifies its plain copy beside the file, then the next start: the copy
// it made is wiped, a file of the user's that bears a temporary's name is left, whether beside it
// or put in its place since.
TEST(Restore, ARestoreKilledPartWayLeavesNoPlainCopyAfterTheNextStart) {
    for (const bool replacedSince : {false, true}) {
        SCOPED_TRACE(replacedSince ? "the copy replaced by a file of the user's" : "left");
        CheckFixture f;
        const std::string file = f.tree + "/a.txt";
        const std::string original = RandomBytes(3 << 20, 11);
        WriteFile(file, original);
        // Encrypted, so the backup store itself holds no plain copy for the search at the end to
        // find.
        f.makeDatabase({file}, crypto::DigestAlgorithm::Sha512, crypto::kCopyEncrypted);
        const std::string digest = Sha512(file);
        WriteFile(file, "changed");
        RecordingStatus status;
        RestoreEnvironment env = f.restoreEnvironment();
        env.status = &status;
        env.pump = [&] {
            // By the time this text is shown the plain copy has been written in full and is being
            // verified, so the kill leaves the whole contents on disk. The check of the leftover
            // file below relies on that.
            if (status.shown == "Restoring File...")
                CrashNow();
            std::this_thread::sleep_for(ui::kPumpInterval); // every report of progress pumps
        };
        EXPECT_TRUE(EndsKilled([&] {
            RestoreWithMessages(RequestFor(f, file, digest, ChangedFileAction::Delete), env,
                                RestorePlace::CheckAllFiles);
        }));
        std::vector<std::string> left;
        for (const std::string& name : platform::NamesInFolder(f.tree))
            if (platform::IsTemporaryName(name))
                left.push_back(f.tree + "/" + name);
        ASSERT_EQ(left.size(), 1u) << "the kill came before the copy was made";
        ASSERT_EQ(ReadFile(left[0]), original);
        // A name of the same form as the restore's own temporaries, so the wipe cannot go by the
        // form of the name when it decides what to remove.
        const std::string lookalike = f.tree + "/" + platform::TemporaryName();
        WriteFile(lookalike, "the user's");
        if (replacedSince) {
            // The user's file now bears the very name the killed restore used. A wipe that trusted
            // the name alone would destroy it, so the file itself has to be recognised as well.
            ASSERT_EQ(::rename(lookalike.c_str(), left[0].c_str()), 0);
        }

        // Does the work of the next start, with the same backup folder in which the killed restore
        // left its record.
        database::WipeStaleWorkingCopies({f.backupFolder, {}, f.installFolder});
        // The listed file still says "changed", so a match anywhere under the root would be a copy
        // the restore left behind.
        EXPECT_EQ(PlainCopiesUnder(f.root, original), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(replacedSince ? left[0] : lookalike), "the user's");
        // The record goes with the wipe in both rounds, even where the file it told of had been
        // replaced, so a later start does not act on it again.
        EXPECT_FALSE(platform::TryStat(crypto::RestoreRecordPath(f.backupFolder)));
    }
}
