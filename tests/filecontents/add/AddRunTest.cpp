#include "filecontents/add/AddRun.h"

#include "AddFixture.h"
#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AllFilesCommand.h"
#include "filecontents/list/FileContentsEntry.h"
#include "filecontents/select/CriterionLines.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "support/FailingRead.h"
#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/PlainDatabaseStore.h"
#include "support/RecordingProgress.h"
#include "support/RecordingProgressRef.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/FailureText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

using namespace filecontents;
using namespace testsupport;

namespace {

std::string EntryLine(const std::string& path, const std::string& digest, uint64_t size) {
    platform::FileFacts facts;
    facts.size = size;
    return filecontents::FormatEntryLine(filecontents::MakeFileContentsEntry(path, digest, facts));
}

bool HaveMountRights() {
    return ::geteuid() == 0;
}

} // namespace

TEST(AddRun, WritesEntryLinesForEachDigest) {
    for (const char digit : {'0', '1', '2', '3'}) {
        SCOPED_TRACE(digit);
        AddFixture f;
        f.settings.algorithm = *crypto::DigestAlgorithmFromDigit(digit);
        f.settings.backupCopy = {true, "~", true, {}};
        const std::vector<std::pair<std::string, std::string>> files = {
            {"e0", ""}, {"e1234", RandomBytes(1234, 3)}, {"e64", RandomBytes(64, 2)}};
        for (const auto& [name, contents] : files)
            WriteFile(f.tree + "/" + name, contents);

        const AddOutcome outcome = f.add(f.tree);
        EXPECT_EQ(outcome.end, AddEnd::Finished);
        ASSERT_EQ(f.lines().size(), 3u);
        for (size_t i = 0; i < files.size(); ++i) {
            const auto entry = filecontents::ParseEntryLine(f.lines()[i]);
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->path, f.tree + "/" + files[i].first);
            EXPECT_EQ(entry->digest,
                      crypto::DigestBuffer(f.settings.algorithm, files[i].second.data(),
                                           files[i].second.size()));
            EXPECT_EQ(entry->size, files[i].second.size());
            EXPECT_EQ(platform::FieldAt(f.lines()[i], 2),
                      std::string(12 - std::to_string(entry->size).size(), ' ') +
                          std::to_string(entry->size));
        }
        EXPECT_EQ(f.prompter.texts(),
                  (std::vector<std::string>{"3 Files located in " + f.tree +
                                            "/ successfully added to the database."}));
        EXPECT_EQ(f.storage.reseals[f.database], 1);
        EXPECT_EQ(ReadFile(f.root + "/db/Finance~.dat"), ReadFile(f.database));
        EXPECT_EQ(f.window.position(), ui::kProgressUpper);
        EXPECT_EQ(f.window.text(ui::progress_ids::kDataLeft), "0 bytes.");
    }
}

TEST(AddRun, ListedTestIsExactAndCoversTheRunItself) {
    AddFixture f;
    WriteFile(f.tree + "/a", "short name");
    WriteFile(f.tree + "/a.txt", "listed");
    WriteFile(f.tree + "/sub/c", "inside a second root");
    WriteFile(f.database, EntryLine(f.tree + "/a.txt", "00", 6) + "\r\n");

    // The tree and a folder inside it are both mount points of the same file system, as a bind
    // mount makes them: the walk of "*" meets sub/c twice.
    f.table = platform::MountTable::Parse("1 0 254:0 / " + f.tree +
                                          " rw - ext4 /dev/vda rw\n"
                                          "2 1 254:0 /x " +
                                          f.tree + "/sub rw - ext4 /dev/vda rw\n");
    const AddOutcome outcome = f.add("*", true);
    EXPECT_EQ(f.paths(),
              (std::vector<std::string>{f.tree + "/a.txt", f.tree + "/a", f.tree + "/sub/c"}));
    EXPECT_EQ(outcome.filesAdded, 2);
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{
                  f.tree + "/a.txt previously listed.", // pre-scan
                  f.tree + "/a.txt previously listed.", // add
                  f.tree + "/sub/c previously listed.", // the second sighting in the run
                  "2 Files successfully added to the database.\n\n2 Files listed previously."}));
}

TEST(AddRun, EverySpellingOfALocationListsItsFilesOnce) {
    AddFixture f;
    f.settings.backupFiles = true;
    WriteFile(f.tree + "/a", "first");
    WriteFile(f.tree + "/sub/b", "second");
    MakeDirs(f.root + "/x");
    MakeSymlink(f.tree, f.root + "/alias");
    EXPECT_EQ(f.add(f.tree + "/").filesAdded, 2);
    const std::vector<std::string> listed = {f.tree + "/a", f.tree + "/sub/b"};
    ASSERT_EQ(f.paths(), listed);
    const std::string store = f.store(), index = f.index();

    for (const std::string& spelling :
         {"/" + f.tree + "/./", f.tree + "/sub/..", f.root + "/x/../tree", f.root + "/alias",
          f.root + "/alias/sub/../"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(f.add(spelling).filesAdded, 0);
        EXPECT_EQ(f.paths(), listed);
        EXPECT_EQ(f.store(), store);
        EXPECT_EQ(f.index(), index);
    }

    // Entries listed under a spelling that now leads to the canonical path count as listed.
    AddFixture older(EntryLine("/" + f.tree + "/a", "00", 5) + "\r\n" +
                     EntryLine(f.root + "/alias/sub/b", "00", 6) + "\r\n");
    EXPECT_EQ(older.add(f.tree).filesAdded, 0);
    EXPECT_EQ(older.paths(),
              (std::vector<std::string>{"/" + f.tree + "/a", f.root + "/alias/sub/b"}));
}

// The database lies inside the folder that is added, and its working copy outgrows memory with
// the first entry, before the walk reaches the database's folder.
TEST(AddRun, AWorkingCopyThatMovesToDiskDuringTheWalkIsNotListed) {
    AddFixture f;
    f.storage.copyMemoryLimit = 16;
    WriteFile(f.root + "/a", "first");
    EXPECT_EQ(f.add(f.root + "/./").end, AddEnd::Finished);
    EXPECT_EQ(f.paths(), (std::vector<std::string>{f.root + "/a", f.database}));
}

TEST(AddRun, AllLocationsWalkEveryRealMountOnce) {
    AddFixture f;
    WriteFile(f.tree + "/m1/one", "1");
    WriteFile(f.tree + "/m2/two", "22");
    WriteFile(f.tree + "/p/three", "333");
    f.table = platform::MountTable::Parse("1 0 254:0 / " + f.tree +
                                          "/m2 rw - ext4 /dev/vda rw\n"
                                          "2 0 253:1 / " +
                                          f.tree +
                                          "/m1 rw - xfs /dev/vdb rw\n"
                                          "3 0 0:20 / " +
                                          f.tree + "/p rw - proc proc rw\n");
    f.add("*");
    EXPECT_EQ(f.paths(), (std::vector<std::string>{f.tree + "/m1/one", f.tree + "/m2/two"}));
}

TEST(AddRun, BackupCopiesHoldEveryAddedFileByteForByte) {
    AddFixture f;
    f.settings.backupFiles = true;
    const std::string one = RandomBytes(3 << 20, 9), two = "tiny";
    WriteFile(f.tree + "/one", one);
    WriteFile(f.tree + "/two", two);
    f.add(f.tree);
    EXPECT_EQ(f.store(), one + two);
    EXPECT_EQ(platform::SplitLines(f.index()).size(), 2u);
}

TEST(AddRun, SpecialFilesAreReportedAndNotAdded) {
    AddFixture f;
    WriteFile(f.tree + "/a", "a");
    MakeFifo(f.tree + "/fifo");
    MakeSymlink("a", f.tree + "/link");
    const AddOutcome outcome = f.add(f.tree, true);
    EXPECT_EQ(outcome.filesAdded, 1);
    EXPECT_EQ(f.paths(), (std::vector<std::string>{f.tree + "/a"}));
    EXPECT_TRUE(f.prompter.sawText("Couldn't add " + f.tree + "/fifo\nReason: InvalidFile."));
    EXPECT_TRUE(f.prompter.sawText("Couldn't add " + f.tree + "/link\nReason: InvalidFile."));
    // Both were given back to the files remaining, which the window shows at the end.
    EXPECT_EQ(f.window.text(ui::progress_ids::kFilesLeft), "2");
}

// The folder is swapped for a symlink after the walk listed it and before its second file is
// added: each file is read from the folder the walk listed, never from what the link leads to.
// (An add that walks again, its pre-scan's record dropped by the limit.)
TEST(AddRun, AFolderSwappedForASymlinkDuringTheAddIsNeverReadThrough) {
    AddFixture f;
    f.recordLimit = 0;
    f.settings.backupFiles = true;
    WriteFile(f.tree + "/a/one", "first");
    WriteFile(f.tree + "/a/two", "listed");
    WriteFile(f.root + "/other/two", "secret");
    int sightings = 0; // the pre-scan's, then the add's
    f.command.criterion.require([&](const Candidate& file, const CriterionContext&) {
        if (file.path == f.tree + "/a/two" && ++sightings == 2) {
            ::rename((f.tree + "/a").c_str(), (f.tree + "/moved").c_str());
            MakeSymlink(f.root + "/other", f.tree + "/a");
        }
        return Verdict::Match;
    });
    EXPECT_EQ(f.add(f.tree, true).filesAdded, 2);
    EXPECT_EQ(sightings, 2);
    ASSERT_EQ(f.lines().size(), 2u);
    EXPECT_EQ(filecontents::ParseEntryLine(f.lines()[1])->digest,
              crypto::DigestBuffer(f.settings.algorithm, "listed", 6));
    EXPECT_EQ(f.store(), "firstlisted");
}

TEST(AddRun, PathsWithLineBreaksAreEscapedInTheEntry) {
    AddFixture f;
    WriteFile(f.tree + "/bad\r\nname\x7F", "x");
    f.add(f.tree);
    ASSERT_EQ(f.lines().size(), 1u);
    EXPECT_EQ(platform::FieldAt(f.lines()[0], 0), f.tree + "/bad%0D%0Aname%7F");
    EXPECT_EQ(f.paths()[0], f.tree + "/bad\r\nname\x7F");
}

TEST(AddRun, OnlyEmptyFilesMoveNothingInTheWindow) {
    AddFixture f;
    WriteFile(f.tree + "/empty", "");
    f.add(f.tree);
    EXPECT_EQ(f.lines().size(), 1u);
    EXPECT_TRUE(f.window.textHistory().empty());
    EXPECT_TRUE(f.window.positions().empty());
}

TEST(AddRun, NothingToAddGivesTheDesignedMessages) {
    AddFixture f;
    MakeDirs(f.tree + "/empty");
    f.add(f.tree);
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{f.tree + "/ contains only empty folders."}));

    WriteFile(f.tree + "/x", "x");
    f.add(f.tree);
    f.prompter.clear();
    f.add(f.tree);
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{"All files  located in " + f.tree +
                                                            "/ were previously listed."}));
}

TEST(AddRun, NoIndexRecordStopsBeforeTouchingAnything) {
    AddFixture f("old line\r\n");
    f.storage.backupNumbers.clear();
    f.settings.backupFiles = true;
    WriteFile(f.tree + "/a", "a");
    const AddOutcome outcome = f.add(f.tree);
    EXPECT_EQ(outcome.end, AddEnd::NoRecord);
    EXPECT_EQ(ReadFile(f.database), "old line\r\n");
    EXPECT_FALSE(platform::TryStat(f.storage.storePath("3")).has_value());
    EXPECT_FALSE(platform::TryStat(f.database + ".094313510m").has_value());
    EXPECT_EQ(f.prompter.texts().back(), "The database " + f.database +
                                             " has no record in the Database Index.\n\nNo files "
                                             "were added.");
}

TEST(AddRun, ADatabaseThatFailsItsSealTakesNothingAndKeepsItsBackupCopy) {
    AddFixture f("");
    f.settings.backupFiles = true;
    f.settings.backupCopy = {true, "~", true, {}};
    const std::string copy = f.root + "/db/Finance~.dat";
    WriteFile(copy, "the copy of 301 entries");
    f.storage.changed.insert(f.database); // emptied since it was sealed
    WriteFile(f.tree + "/a", "a");
    const AddOutcome outcome = f.add(f.tree);
    EXPECT_EQ(outcome.end, AddEnd::Failed);
    EXPECT_EQ(ReadFile(f.database), "");
    EXPECT_EQ(ReadFile(copy), "the copy of 301 entries");
    EXPECT_EQ(f.storage.reseals[f.database], 0);
    EXPECT_FALSE(platform::TryStat(f.storage.storePath("3")).has_value());
    EXPECT_EQ(f.prompter.texts().back(),
              f.database + " database file has been changed and no files can be added to it!");
}

namespace {

enum class CancelPoint { BeforeFirst, InsideDigest, AfterSome };

struct CancelCase {
    CancelPoint point;
    ui::Answer answer;                  // to the keep question; none: a creation's add drops all
    std::vector<std::string> keptNames; // files added and kept
    AddCommand::OnCancel onCancel = AddCommand::OnCancel::AskToKeep;
};

} // namespace

TEST(AddRun, CancelKeepsOrDropsWhatWasAdded) {
    const std::vector<CancelCase> cases = {
        {CancelPoint::BeforeFirst, ui::Answer::Yes, {}},
        {CancelPoint::BeforeFirst, ui::Answer::No, {}},
        {CancelPoint::InsideDigest, ui::Answer::Yes, {"a"}},
        {CancelPoint::InsideDigest, ui::Answer::No, {}},
        {CancelPoint::AfterSome, ui::Answer::Yes, {"a", "b"}},
        {CancelPoint::AfterSome, ui::Answer::No, {}},
        {CancelPoint::InsideDigest, ui::Answer::No, {}, AddCommand::OnCancel::DropCreation},
        {CancelPoint::AfterSome, ui::Answer::No, {}, AddCommand::OnCancel::DropCreation},
    };
    for (const CancelCase& c : cases) {
        const bool asks = c.onCancel == AddCommand::OnCancel::AskToKeep;
        SCOPED_TRACE(static_cast<int>(c.point) * 10 + (c.answer == ui::Answer::Yes) + 100 * !asks);
        const std::string oldLine = EntryLine("/elsewhere/old", "ff", 1) + "\r\n";
        AddFixture f(oldLine);
        f.command.onCancel = c.onCancel;
        f.settings.backupFiles = true;
        WriteFile(f.storage.storePath("3"), "old copy");
        WriteFile(f.storage.indexPath("3"), "old index line\r\n");
        const std::string big = RandomBytes(3 << 20, 5);
        WriteFile(f.tree + "/a", "first");
        WriteFile(f.tree + "/b", "second");
        WriteFile(f.tree + "/c_big", big);
        WriteFile(f.tree + "/d", "last");

        // Cancel is pressed once the files before it are listed and copied: the store tells,
        // whichever thread digests what.
        const auto cancelOnceStoreHolds = [&](const std::string& copies) {
            f.window.onPump = [&f, copies] {
                if (f.store() == copies)
                    f.window.pressCancel();
            };
        };
        switch (c.point) {
        case CancelPoint::BeforeFirst:
            f.window.pressCancel();
            break;
        case CancelPoint::InsideDigest:
            // While the big file after "a" is digested.
            f.command.criterion.require([](const Candidate& file, const CriterionContext&) {
                return file.name != "b" ? Verdict::Match : Verdict::NoMatch;
            });
            cancelOnceStoreHolds("old copyfirst");
            break;
        case CancelPoint::AfterSome:
            f.command.criterion.require([](const Candidate& file, const CriterionContext&) {
                return file.name != "c_big" ? Verdict::Match : Verdict::NoMatch;
            });
            cancelOnceStoreHolds("old copyfirstsecond");
            break;
        }
        if (asks)
            f.prompter.queue(c.answer);
        const AddOutcome outcome = f.add(f.tree);

        if (asks)
            EXPECT_EQ(f.prompter.texts().back(), kKeepQuestion);
        else
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{});
        std::string expectedDb = oldLine, expectedStore = "old copy";
        size_t indexLines = 1;
        for (const std::string& name : c.keptNames) {
            expectedStore += ReadFile(f.tree + "/" + name);
            ++indexLines;
        }
        std::vector<std::string> expectedPaths = {"/elsewhere/old"};
        for (const std::string& name : c.keptNames)
            expectedPaths.push_back(f.tree + "/" + name);
        EXPECT_EQ(f.paths(), expectedPaths);
        if (c.keptNames.empty()) {
            EXPECT_EQ(ReadFile(f.database), oldLine); // byte for byte
        }
        EXPECT_EQ(f.store(), expectedStore);
        EXPECT_EQ(platform::SplitLines(f.index()).size(), indexLines);
        EXPECT_EQ(outcome.end,
                  c.answer == ui::Answer::Yes ? AddEnd::CancelledKept : AddEnd::CancelledDropped);
        EXPECT_FALSE(platform::TryStat(f.database + ".094313510m").has_value());
    }
}

TEST(AddRun, AFailingBackupWriteStopsTheAddAndKeepsWhatIsWhole) {
    // A full disk, and a Backup File at the largest size its file system holds (4 GB on FAT),
    // whose limit the reason names.
    for (const auto& [error, reason] : {std::pair<int, std::string>{ENOSPC, "DiskFull."},
                                        {EFBIG, platform::kFileSizeLimitText}}) {
        SCOPED_TRACE(reason);
        AddFixture f;
        f.settings.backupFiles = true;
        f.storage.failAppendAfter = 1;
        f.storage.failAppendWith = error;
        WriteFile(f.tree + "/f1", "one");
        WriteFile(f.tree + "/f2", "two");
        WriteFile(f.tree + "/f3", "three");
        const AddOutcome outcome = f.add(f.tree);
        EXPECT_EQ(outcome.end, AddEnd::Failed);
        EXPECT_EQ(f.paths(), (std::vector<std::string>{f.tree + "/f1"}));
        EXPECT_EQ(f.store(), "one");
        EXPECT_EQ(platform::SplitLines(f.index()).size(), 1u);
        EXPECT_EQ(f.prompter.texts().back(),
                  "Couldn't add " + f.tree + "/f2\nReason: " + reason + " (" +
                      f.storage.storePath("3") +
                      ")\n\nThe add was stopped. The files added before it are kept.");
        EXPECT_EQ(f.storage.reseals[f.database], 1);
    }
}

// The working copy takes the entries listed since its last write in one write. When that fails
// part-way, the run stops at the first file of the write: the files before it are kept with
// their copies, and only entries written are counted, whatever the number of workers.
TEST(AddRun, AFailedWriteOfTheEntriesStopsAtTheFirstFileItHeld) {
    for (const size_t workers : {1u, 8u}) {
        SCOPED_TRACE(workers);
        AddFixture f;
        f.settings.backupFiles = true;
        f.settings.digestWorkers = workers;
        f.storage.copyMemoryLimit = 0; // on disk from the first entry, where it can fail
        std::vector<std::string> names, contents;
        for (int i = 0; i < 60; ++i) {
            names.push_back(f.tree + "/f" + std::to_string(100 + i));
            contents.push_back("content " + std::to_string(i));
            WriteFile(names.back(), contents.back());
        }
        const std::string workingCopy = crypto::DatabaseWorkingCopyName(f.database);
        const FailingStore full = FailingStore::ForFile(workingCopy, 2000);
        const AddOutcome outcome = f.add(f.tree);

        EXPECT_TRUE(full.refused());
        EXPECT_EQ(outcome.end, AddEnd::Failed);
        const size_t kept = f.lines().size();
        ASSERT_LT(kept, names.size());
        EXPECT_EQ(outcome.filesAdded, static_cast<int64_t>(kept));
        EXPECT_EQ(f.paths(), std::vector<std::string>(names.begin(), names.begin() + kept));
        std::string copies;
        for (size_t i = 0; i < kept; ++i)
            copies += contents[i];
        // A run that kept nothing may have left no store files at all.
        const auto text = [](const std::string& path) {
            return platform::TryStat(path) ? ReadFile(path) : std::string();
        };
        EXPECT_EQ(text(f.storage.storePath("3")), copies);
        EXPECT_EQ(platform::SplitLines(text(f.storage.indexPath("3"))).size(), kept);
        EXPECT_EQ(f.prompter.texts().back(),
                  "Couldn't add " + names[kept] + "\nReason: DiskFull. (" + workingCopy +
                      ")\n\nThe add was stopped. The files added before it are kept.");
    }
}

// The database cannot take the run's entries: the copies made for them go, and a store that
// cannot be cut back is told, never passed over.
TEST(AddRun, ADatabaseThatCannotBeStoredLeavesNoCopyBehind) {
    for (const bool cutBackFails : {false, true}) {
        SCOPED_TRACE(cutBackFails);
        AddFixture f;
        f.settings.backupFiles = true;
        WriteFile(f.storage.storePath("3"), "old copy");
        WriteFile(f.storage.indexPath("3"), "old index line\r\n");
        WriteFile(f.tree + "/a", "first version");
        f.storage.failEncrypt = true;
        f.storage.failRollback = cutBackFails;
        EXPECT_EQ(f.add(f.tree).end, AddEnd::Failed);

        EXPECT_EQ(f.lines(), std::vector<std::string>{});
        const std::string reason = "Reason: DiskFull. (" + f.database + ")\n\n";
        if (cutBackFails) {
            EXPECT_EQ(f.prompter.texts().back(),
                      "The files could not be added to " + f.database + ".\n" + reason +
                          "The database is as it was before the add.\nThe backup files of " +
                          f.database +
                          " could not be put back as they were before the add.\nReason: "
                          "Generic. (" +
                          f.storage.indexPath("3") + ")");
            continue;
        }
        EXPECT_EQ(f.prompter.texts().back(),
                  "The files could not be added to " + f.database + ".\n" + reason +
                      "The database and its backup files are as they were before the add.");
        EXPECT_EQ(f.store(), "old copy");
        EXPECT_EQ(f.index(), "old index line\r\n");

        // A later add copies the file as it is then.
        f.storage.failEncrypt = false;
        WriteFile(f.tree + "/a", "second version");
        EXPECT_EQ(f.add(f.tree).end, AddEnd::Finished);
        EXPECT_EQ(f.store(), "old copysecond version");
    }
}

TEST(AddRun, AFullDiskUnderTheDatabaseLeavesItAsItWas) {
    if (!HaveMountRights())
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    AddFixture f;
    const std::string small = f.root + "/small";
    MakeDirs(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount tmpfs here";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};

    const std::string oldLine = EntryLine("/elsewhere/old", "ff", 1) + "\r\n";
    f.database = small + "/Finance";
    WriteFile(f.database, oldLine);
    f.storage.backupNumbers[f.database] = "3";
    f.settings.databasePath = f.database;
    // Leave about 8 KB free, then add more entries than fit.
    WriteFile(small + "/filler", std::string(52 * 1024, 'x'));
    for (int i = 0; i < 200; ++i)
        WriteFile(f.tree + "/a-rather-long-file-name-to-fill-the-disk-" + std::to_string(i), "x");
    const AddOutcome outcome = f.add(f.tree);

    EXPECT_EQ(outcome.end, AddEnd::Failed);
    EXPECT_EQ(ReadFile(f.database), oldLine);
    EXPECT_NE(f.prompter.texts().back().find("Reason: DiskFull."), std::string::npos);
    EXPECT_FALSE(platform::TryStat(f.database + ".094313510m").has_value());
}

TEST(AddRun, DeepFoldersAndDotNamesAreAllAdded) {
    AddFixture f;
    std::string deep = f.tree + "/L1";
    for (int level = 2; level <= 12; ++level)
        deep += "/L" + std::to_string(level);
    WriteFile(deep + "/bottom", "b");
    WriteFile(f.tree + "/Z/after-the-chain", "z");
    WriteFile(f.tree + "/.profile", "p");
    WriteFile(f.tree + "/.cache/inside", "c");
    f.add(f.tree);
    EXPECT_EQ(f.paths(),
              (std::vector<std::string>{f.tree + "/.profile", f.tree + "/.cache/inside",
                                        deep + "/bottom", f.tree + "/Z/after-the-chain"}));
}

TEST(AddRun, AFileThatGrowsWhileReadIsReportedNotListed) {
    // Without copies the worker that read it finds it changed; with copies made from the file
    // after the read, the thread that makes them does.
    for (const bool copies : {false, true}) {
        SCOPED_TRACE(copies);
        AddFixture f;
        f.settings.backupFiles = copies;
        const std::string path = f.tree + "/growing";
        WriteFile(path, RandomBytes(3 << 20, 8));
        WriteFile(f.tree + "/steady", "s");
        bool grown = false;
        // It grows once the add has read its first block.
        const FailingRead grows(path, [&] {
            grown = true;
            FILE* file = std::fopen(path.c_str(), "ab");
            std::fputs("more", file);
            std::fclose(file);
        });
        const AddOutcome outcome = f.add(f.tree, true);
        EXPECT_TRUE(grown);
        EXPECT_EQ(outcome.filesAdded, 1);
        EXPECT_EQ(f.paths(), (std::vector<std::string>{f.tree + "/steady"}));
        EXPECT_TRUE(f.prompter.sawText("Couldn't add " + path + "\nReason: SharingViolation. "));
        if (copies) {
            EXPECT_EQ(f.store(), "s");
        }
    }
}

// A file cut short while it is added is left out. The add says how many files it left out and
// why, also when it tells no failure one by one: after the files it added, or in place of the
// words for none, whichever command ran; never that the folder holds only empty folders.
TEST(AddRun, FilesLeftOutAreToldInNumberWithTheirCause) {
    const std::string cutOut = "1 File could not be added.\nReason: SharingViolation. ";
    const std::string cutTold = ui::CouldntText("add", "@/cut", "SharingViolation. ");
    const std::string added = "1 File located in @/ successfully added to the database.";
    const auto steady = [](AddFixture& f) { WriteFile(f.tree + "/steady", "s"); };
    const struct {
        const char* name;
        bool notify;
        std::function<void(AddFixture&)> arrange; // what else the tree holds
        std::vector<std::string> told;            // "@" for the tree
    } cases[] = {
        {"alone", false, [](AddFixture&) {}, {cutOut}},
        {"alone, each failure told", true, [](AddFixture&) {}, {cutTold, cutOut}},
        {"beside a file added", false, steady, {added, cutOut}},
        {"beside a file added, each failure told", true, steady, {cutTold, added}},
        {"beside a file listed",
         false,
         [](AddFixture& f) {
             WriteFile(f.tree + "/listed", "l");
             f.add(f.tree);
             f.prompter.clear();
         },
         {cutOut + "\n\n1 File listed previously."}},
        // Left out by design, never followed or opened: no failure to tell.
        {"beside a FIFO", false, [](AddFixture& f) { MakeFifo(f.tree + "/fifo"); }, {cutOut}},
        {"beside a symbolic link",
         false,
         [](AddFixture& f) { ASSERT_EQ(::symlink("cut", (f.tree + "/link").c_str()), 0); },
         {cutOut}},
        {"beside a symbolic link, each failure told",
         true,
         [](AddFixture& f) { ASSERT_EQ(::symlink("cut", (f.tree + "/link").c_str()), 0); },
         {cutTold, ui::CouldntText("add", "@/link", "InvalidFile."),
          "1 File could not be added.\nReason: InvalidFile.\n" + cutOut}},
        {"by All Files", false, [](AddFixture& f) { f.command = AllFilesCommand(); }, {cutOut}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddFixture f;
        MakeDirs(f.tree);
        c.arrange(f);
        const std::string cut = f.tree + "/cut";
        WriteFile(cut, RandomBytes(3 << 20, 9));
        const FailingRead cutShort(cut, [&cut] { ASSERT_EQ(::truncate(cut.c_str(), 1000), 0); });
        const AddOutcome outcome = f.add(f.tree, c.notify);
        EXPECT_EQ(outcome.end, AddEnd::Finished);
        const std::vector<std::string> paths = f.paths();
        EXPECT_EQ(std::count(paths.begin(), paths.end(), cut), 0);
        std::vector<std::string> told = c.told;
        for (std::string& text : told)
            if (const size_t at = text.find('@'); at != std::string::npos)
                text.replace(at, 1, f.tree);
        EXPECT_EQ(f.prompter.texts(), told);
    }
}

namespace {

// A tree with something of every kind the pool meets: empty files, a file of a few MiB, a file
// whose reads fail, a FIFO, names with a line feed, and enough small files in several folders
// that many are in flight at once.
struct PoolTree {
    TempDir dir;
    std::string root = dir.path();
    std::string unreadable = root + "/c_unreadable";

    PoolTree() {
        WriteFile(root + "/a_empty", "");
        WriteFile(root + "/b_large", RandomBytes(5 << 20, 11));
        WriteFile(unreadable, RandomBytes(70000, 12));
        MakeFifo(root + "/d_fifo");
        WriteFile(root + "/e_line\nfeed", "lf");
        for (int folder = 0; folder < 4; ++folder)
            for (int i = 0; i < 40; ++i)
                WriteFile(root + "/f" + std::to_string(folder) + "/" + std::to_string(i),
                          i % 7 == 0 ? "" : RandomBytes(100 + i * 37, folder * 100 + i));
        WriteFile(root + "/g_empty", "");
        WriteFile(root + "/z/last\n", "z");
    }
};

// Every byte an add stored and every text it showed.
struct StoredResult {
    bool recorded = false; // the add went through the pre-scan's record
    AddOutcome outcome;
    std::string database, index, store;
    std::vector<std::string> texts;
};

// An add of the tree at root with both notifications, digested by `workers` threads, into a
// database of its own; arrange sets up what else the run meets.
StoredResult AddTree(const std::string& root, size_t workers,
                     const std::function<void(AddFixture&)>& arrange) {
    AddFixture f;
    f.settings.digestWorkers = workers;
    arrange(f);
    StoredResult result;
    const AddRequest request = f.prescan(root, true);
    result.recorded = request.record != nullptr;
    result.outcome = f.run(request);
    result.database = ReadFile(f.database);
    if (f.settings.backupFiles) {
        result.index = f.index();
        result.store = f.store();
    }
    result.texts = f.prompter.texts();
    return result;
}

// The pool tree, with backup copies.
StoredResult AddWithWorkers(const PoolTree& tree, size_t workers,
                            const std::function<void(AddFixture&)>& arrange = {}) {
    const FailingRead unreadable(tree.unreadable);
    return AddTree(tree.root, workers, [&arrange](AddFixture& f) {
        f.settings.backupFiles = true;
        if (arrange)
            arrange(f);
    });
}

void ExpectSameStored(const StoredResult& one, const StoredResult& many) {
    EXPECT_EQ(one.outcome.end, many.outcome.end);
    EXPECT_EQ(one.outcome.filesAdded, many.outcome.filesAdded);
    EXPECT_TRUE(one.database == many.database);
    EXPECT_TRUE(one.index == many.index);
    EXPECT_TRUE(one.store == many.store); // several MiB: no dump on a difference
    EXPECT_EQ(one.texts, many.texts);
}

// Every copy made by the listing thread from the file; copies made by the workers as they digest,
// in room for all; and in room for the small ones only, the large one made from the file.
void StreamCopies(AddFixture& f) {
    f.settings.copyBufferBytes = 0;
}
void CopyAheadInLittleRoom(AddFixture& f) {
    f.settings.copyBufferBytes = 64 * 1024;
}
// The pre-scan's record dropped part way by its limit, so the add walks the tree again.
void WalkAgain(AddFixture& f) {
    f.recordLimit = 1000;
}

} // namespace

TEST(AddRun, OneOrEightWorkersStoreTheSameBytesAndReportFailuresInWalkOrder) {
    const PoolTree tree;
    const StoredResult one = AddWithWorkers(tree, 1, StreamCopies);
    const StoredResult eight = AddWithWorkers(tree, 8);
    ExpectSameStored(one, eight);
    ExpectSameStored(one, AddWithWorkers(tree, 8, CopyAheadInLittleRoom));
    EXPECT_TRUE(one.recorded && eight.recorded);
    for (const size_t workers : {1, 8}) {
        const StoredResult walked = AddWithWorkers(tree, workers, WalkAgain);
        EXPECT_FALSE(walked.recorded);
        ExpectSameStored(one, walked);
    }

    // 4 x 40 in the folders, the two empty files, the large one, the line-feed ones.
    EXPECT_EQ(eight.outcome.end, AddEnd::Finished);
    EXPECT_EQ(eight.outcome.filesAdded, 165);
    // The failed read is told in its place: after the large file digested before it, before the
    // FIFO after it, and the files after it are still added.
    EXPECT_EQ(eight.texts,
              (std::vector<std::string>{
                  ui::CouldntText("add", tree.unreadable, "Generic."),
                  ui::CouldntText("add", tree.root + "/d_fifo", "InvalidFile."),
                  "165 Files located in " + tree.root + "/ successfully added to the database."}));
    const std::vector<std::string_view> lines = platform::SplitLines(eight.database);
    ASSERT_EQ(lines.size(), 165u);
    EXPECT_EQ(filecontents::EntryLinePath(lines[1]), tree.root + "/b_large");
    EXPECT_EQ(filecontents::EntryLinePath(lines[2]), tree.root + "/e_line\nfeed");
    EXPECT_EQ(filecontents::EntryLinePath(lines.back()), tree.root + "/z/last\n");
}

TEST(AddRun, ACancelAtAnyListedFileKeepsWhatOneWorkerKeepsWhenCancelledThere) {
    const PoolTree tree;
    const uint64_t storeBytes = AddWithWorkers(tree, 1).store.size();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 3; ++round) {
        // Cancel is pressed at the first look after the store has grown past a random size: the
        // same listed file, whichever thread digested what.
        const uint64_t cancelAt = 1 + random() % (storeBytes - 1);
        SCOPED_TRACE(cancelAt);
        const auto cancelThere = [&](AddFixture& f) {
            f.window.onPump = [&f, cancelAt] {
                const auto store = platform::TryStat(f.storage.storePath("3"));
                if (store && store->size >= cancelAt)
                    f.window.pressCancel();
            };
            f.prompter.queue(ui::Answer::Yes);
        };
        const StoredResult one = AddWithWorkers(tree, 1, [&](AddFixture& f) {
            StreamCopies(f);
            cancelThere(f);
        });
        const StoredResult eight = AddWithWorkers(tree, 8, cancelThere);
        EXPECT_EQ(eight.outcome.end, AddEnd::CancelledKept);
        EXPECT_LT(eight.store.size(), storeBytes);
        ExpectSameStored(one, eight);
        // The walk waits for room there: Cancel still ends the run at the same file.
        ExpectSameStored(one, AddWithWorkers(tree, 8, [&](AddFixture& f) {
                             CopyAheadInLittleRoom(f);
                             cancelThere(f);
                         }));
    }
}

// The pre-scan's record keeps track of its largest files that are to be read (regular, not found
// listed), largest first, each with its place in the order the add goes through the record.
TEST(AddRun, ThePrescanRecordKeepsItsLargestFilesToReadWithTheirPlaces) {
    AddFixture f;
    WriteFile(f.database, EntryLine(f.tree + "/b_listed", "ff", 1) + "\r\n");
    WriteFile(f.tree + "/a_big", RandomBytes(40000, 1));
    WriteFile(f.tree + "/b_listed", RandomBytes(50000, 2));
    MakeFifo(f.tree + "/c_fifo");
    for (int i = 0; i < 20; ++i)
        WriteFile(f.tree + "/many/n" + std::to_string(100 + i), RandomBytes(100 * (i + 1), i));
    const AddRequest request = f.prescan(f.tree);
    ASSERT_TRUE(request.record);

    std::vector<std::string> inOrder;
    request.record->visit([&](const RecordedFile& file) {
        inOrder.push_back(std::string(file.folder) + std::string(file.name));
        return true;
    });
    std::vector<std::string> expected = {f.tree + "/a_big"};
    for (int i = 119; expected.size() < PrescanRecord::kLargestKept; --i)
        expected.push_back(f.tree + "/many/n" + std::to_string(i));
    std::vector<std::string> largest;
    for (const PrescanRecord::PlacedFile& placed : request.record->largest()) {
        const std::string path = std::string(placed.file.folder) + std::string(placed.file.name);
        largest.push_back(path);
        ASSERT_LT(placed.place, inOrder.size());
        EXPECT_EQ(inOrder[placed.place], path);
        EXPECT_EQ(placed.file.size, platform::Stat(path).size);
    }
    EXPECT_EQ(largest, expected);
}

namespace {

// Small files around large ones, the largest at the end of the walk, so that the large files are
// digested first, beside the workers that go through the small ones.
struct LargeFilesTree {
    TempDir dir;
    std::string root = dir.path();
    std::string largest = root + "/y/z_largest";

    LargeFilesTree() {
        for (int i = 0; i < 100; ++i) {
            WriteFile(root + "/a/" + std::to_string(i), RandomBytes(50 + i, i));
            WriteFile(root + "/y/" + std::to_string(i), RandomBytes(70 + i, 200 + i));
        }
        WriteFile(root + "/a/m_large", RandomBytes(2 << 20, 21));
        WriteFile(root + "/a/n_large", RandomBytes(3 << 20, 22));
        WriteFile(largest, RandomBytes(4 << 20, 23));
    }
};

// Without copies, a file of 1 MiB counting as large.
StoredResult AddLargeFiles(const LargeFilesTree& tree, size_t workers,
                           const std::function<void(AddFixture&)>& arrange = {}) {
    return AddTree(tree.root, workers, [&arrange](AddFixture& f) {
        f.settings.largeFileBytes = 1 << 20;
        if (arrange)
            arrange(f);
    });
}

} // namespace

TEST(AddRun, LargeFilesDigestedFirstAreListedAndToldInWalkOrder) {
    const LargeFilesTree tree;
    // Without copies, with plain copies, and with encrypted ones (which the workers make ahead).
    const std::function<void(AddFixture&)> modes[] = {
        [](AddFixture&) {}, [](AddFixture& f) { f.settings.backupFiles = true; },
        [](AddFixture& f) {
            f.settings.backupFiles = true;
            f.settings.storageText = "N";
        }};
    std::string database;
    for (const auto& mode : modes) {
        const StoredResult one = AddLargeFiles(tree, 1, mode);
        const StoredResult eight = AddLargeFiles(tree, 8, mode);
        EXPECT_TRUE(eight.recorded);
        ExpectSameStored(one, eight);
        ASSERT_EQ(eight.outcome.filesAdded, 203);
        database = eight.database;

        // The largest unreadable: told at its place, the last.
        const FailingRead unreadable(tree.largest);
        const StoredResult failed = AddLargeFiles(tree, 8, mode);
        ExpectSameStored(AddLargeFiles(tree, 1, mode), failed);
        EXPECT_EQ(failed.texts,
                  (std::vector<std::string>{ui::CouldntText("add", tree.largest, "Generic."),
                                            "202 Files located in " + tree.root +
                                                "/ successfully added to the database."}));
    }
    const std::vector<std::string_view> lines = platform::SplitLines(database);
    EXPECT_EQ(filecontents::EntryLinePath(lines[101]), tree.root + "/a/n_large");
    EXPECT_EQ(filecontents::EntryLinePath(lines.back()), tree.largest);

    // Cancel while the largest is being digested, long before its place: the run ends at once,
    // keeping the files listed before the cancel, in walk order.
    std::atomic<bool> cancelled{false};
    const FailingRead heldUp(tree.largest, [&cancelled] {
        for (int wait = 0; wait < 1000 && !cancelled.load(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    const StoredResult stopped = AddLargeFiles(tree, 8, [&cancelled](AddFixture& f) {
        f.window.onPump = [&f, &cancelled] {
            f.window.pressCancel();
            cancelled.store(true);
        };
        f.prompter.queue(ui::Answer::Yes);
    });
    EXPECT_EQ(stopped.outcome.end, AddEnd::CancelledKept);
    const std::vector<std::string_view> kept = platform::SplitLines(stopped.database);
    ASSERT_LT(kept.size(), lines.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), lines.begin()));
}

// Between the pre-scan and Proceed the tree changes: what the user confirmed is what is added,
// each file that can no longer be added is told at its place, and no symlink is followed.
TEST(AddRun, WhatChangedSinceThePrescanIsToldInPlaceAndNothingNewIsAdded) {
    struct Case {
        const char* name;
        std::function<void(AddFixture&)> change;
        std::vector<std::string> added;                        // below the tree, in walk order
        std::vector<std::pair<std::string, std::string>> told; // couldn't add: file, cause
    };
    const std::vector<std::string> all = {"/a/one",  "/a/two",  "/b/gone",
                                          "/b/kept", "/b/swap", "/c/x"};
    const auto without = [&all](std::initializer_list<std::string> left) {
        std::vector<std::string> rest;
        for (const std::string& name : all)
            if (std::find(left.begin(), left.end(), name) == left.end())
                rest.push_back(name);
        return rest;
    };
    const Case cases[] = {
        {"a file removed",
         [](AddFixture& f) { ::unlink((f.tree + "/b/gone").c_str()); },
         without({"/b/gone"}),
         {{"/b/gone", "FileNotFound."}}},
        {"a file replaced by a symlink",
         [](AddFixture& f) {
             ::unlink((f.tree + "/b/swap").c_str());
             MakeSymlink(f.root + "/other/one", f.tree + "/b/swap");
         },
         without({"/b/swap"}),
         {{"/b/swap", "InvalidFile."}}},
        {"a folder replaced by a symlink",
         [](AddFixture& f) {
             ::rename((f.tree + "/a").c_str(), (f.tree + "/moved").c_str());
             MakeSymlink(f.root + "/other", f.tree + "/a");
         },
         without({"/a/one", "/a/two"}),
         {{"/a/one", "InvalidFile."}, {"/a/two", "InvalidFile."}}},
        {"a folder removed",
         [](AddFixture& f) {
             ::unlink((f.tree + "/c/x").c_str());
             ::rmdir((f.tree + "/c").c_str());
         },
         without({"/c/x"}),
         {{"/c/x", "FileNotFound."}}},
        {"files created",
         [](AddFixture& f) {
             WriteFile(f.tree + "/b/later", "later");
             WriteFile(f.tree + "/d/new", "new");
         },
         all,
         {}},
        // A name that now leads to the run's own Backup File is left out as the walk leaves it.
        {"a name linked to the backup store",
         [](AddFixture& f) {
             ::unlink((f.tree + "/b/kept").c_str());
             ::link(f.storage.storePath("3").c_str(), (f.tree + "/b/kept").c_str());
         },
         without({"/b/kept"}),
         {}},
    };
    // Also with every file counted as large, so each is digested first, from the start of the
    // run, by the thread that reaches it from "/" on its own.
    for (const bool first : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (first ? ", digested first" : ""));
            AddFixture f;
            f.settings.backupFiles = true;
            f.settings.digestWorkers = 8;
            if (first)
                f.settings.largeFileBytes = 1;
            WriteFile(f.storage.storePath("3"), "");
            for (const std::string& name : all)
                WriteFile(f.tree + name, name);
            WriteFile(f.root + "/other/one", "secret");
            WriteFile(f.root + "/other/two", "secret");
            const AddRequest request = f.prescan(f.tree, true);
            ASSERT_TRUE(request.record);
            EXPECT_EQ(request.filesToAdd, int64_t(all.size()));
            c.change(f);
            f.prompter.clear();
            const AddOutcome outcome = f.run(request);

            std::vector<std::string> paths, texts;
            std::string copies;
            for (const std::string& name : c.added) {
                paths.push_back(f.tree + name);
                copies += name; // each file holds its own name
            }
            for (const auto& [name, cause] : c.told)
                texts.push_back(ui::CouldntText("add", f.tree + name, cause));
            texts.push_back(CountText(int64_t(c.added.size())) + " located in " + f.tree +
                            "/ successfully added to the database.");
            EXPECT_EQ(outcome.filesAdded, int64_t(c.added.size()));
            EXPECT_EQ(f.paths(), paths);
            EXPECT_EQ(f.store(), copies);
            EXPECT_EQ(f.prompter.texts(), texts);
        }
}

// The pre-scan found the file listed, so the pool does not read it; the add finds it listed no
// more (its entry went meanwhile) and reads it itself.
TEST(AddRun, AFileFoundListedByThePrescanAndNotByTheAddIsStillAdded) {
    AddFixture f;
    f.settings.backupFiles = true;
    f.settings.digestWorkers = 2;
    WriteFile(f.tree + "/a", "first");
    WriteFile(f.tree + "/b", "was listed");
    WriteFile(f.database, EntryLine(f.tree + "/b", "00", 10) + "\r\n");
    AddRequest request = f.prescan(f.tree);
    ASSERT_TRUE(request.record);
    EXPECT_EQ(request.filesListed, 1);
    WriteFile(f.database, "");
    request.listed.reset();
    EXPECT_EQ(f.run(request).filesAdded, 2);
    ASSERT_EQ(f.lines().size(), 2u);
    EXPECT_EQ(filecontents::EntryLinePath(f.lines()[1]), f.tree + "/b");
    EXPECT_EQ(filecontents::ParseEntryLine(f.lines()[1])->digest,
              crypto::DigestBuffer(f.settings.algorithm, "was listed", 10));
    EXPECT_EQ(f.store(), "firstwas listed");
}

// The longest names a file system allows fit the pre-scan's record, so their add does not walk
// again; the digests and copies are of the files they name.
TEST(AddRun, TheLongestNamesAreRecordedAndAdded) {
    AddFixture f;
    f.settings.backupFiles = true;
    const std::string folder = f.tree + "/" + std::string(250, 'd');
    WriteFile(folder + "/" + std::string(255, 'n'), "longest");
    WriteFile(folder + "/" + std::string(254, 'n'), "one short");
    const AddRequest request = f.prescan(f.tree);
    ASSERT_TRUE(request.record);
    EXPECT_EQ(f.run(request).filesAdded, 2);
    EXPECT_EQ(f.paths(), (std::vector<std::string>{folder + "/" + std::string(254, 'n'),
                                                   folder + "/" + std::string(255, 'n')}));
    EXPECT_EQ(f.store(), "one shortlongest");
}
