#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComparison.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "database/CheckFrame.h"
#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "dirstructure/DirectoryCreation.h"
#include "dirstructure/DirectoryLog.h"
#include "platform/FileTime.h"
#include "schedule/ComparisonPass.h"
#include "session/ComponentReport.h"
#include "session/KindEntryPoints.h"
#include "store/DatabaseAccess.h"
#include "store/OpenForWork.h"
#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingLogMailer.h"
#include "support/RecordingProgressRef.h"
#include "support/RecordingSoundPlayer.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

using dirstructure::DirectoryChangeCode;
using dirstructure::DirectoryChangeRecord;
using testsupport::MakeDirs;
using testsupport::WriteFile;

namespace {

using Lines = std::vector<std::string>;

// Each change as "CODE subject", the drive written "R"; cancelAt stops the walk at that file.
class Recorder : public ui::CheckObserver<DirectoryChangeRecord> {
public:
    explicit Recorder(std::string drive) : drive_(std::move(drive)) {}
    void onItem(const std::string& name) override { cancelling_ = cancelling_ || name == cancelAt; }
    void onRead(uint64_t) override {}
    bool cancelRequested() override { return cancelling_; }
    ui::CheckDecision onChange(const DirectoryChangeRecord& change) override {
        std::string subject = change.subject;
        for (size_t at; (at = subject.find(drive_)) != std::string::npos;)
            subject.replace(at, drive_.size(), "R");
        changes.push_back(std::string(dirstructure::CodeText(change.code)) + " " + subject);
        return ui::CheckDecision::Keep;
    }
    void onUnreadable(const std::string&, const platform::FileError&) override {}
    void onFinished(const ui::CheckTotals& reported) override {
        ++finished;
        totals = reported;
    }

    Lines changes;
    ui::CheckTotals totals;
    int finished = 0;
    std::string cancelAt;

private:
    std::string drive_;
    bool cancelling_ = false;
};

platform::MountTable Mounts(const Lines& points) {
    std::string text;
    int id = 1;
    for (const std::string& point : points) {
        text += std::to_string(id) + " 0 8:" + std::to_string(id) + " / " + point +
                " rw - ext4 /dev/x rw\n";
        ++id;
    }
    return platform::MountTable::Parse(text);
}

bool SetStream(const std::string& path, const std::string& name) {
    return ::lsetxattr(path.c_str(), name.c_str(), "v", 1, 0) == 0;
}

// A drive of fixture files, a database made of it by the lists' writer, and checks of it.
struct DirectoryFixture : testsupport::Installation {
    const std::string drive = file("drive");
    const std::string home = file("home");
    const std::string trash = home + "/.local/share/Trash";
    std::string db = databasePath("dir.db");
    platform::MountTable mounts = Mounts({drive});
    platform::RecycleBin bin{platform::UserAccount{::getuid(), ::getgid(), home}, {}};
    session::StoreContext context = store();

    DirectoryFixture() {
        WriteFile(drive + "/a.txt", "a");
        WriteFile(drive + "/d/m.txt", "m");
        WriteFile(drive + "/d/n.txt", "n");
        WriteFile(drive + "/d/o.txt", "o");
        WriteFile(drive + "/d/x.txt", "x");
        MakeDirs(drive + "/dir2");
        WriteFile(drive + "/e/sub/f.txt", "f");
        WriteFile(drive + "/z.txt", "z");
    }

    void create() {
        std::string files;
        dirstructure::DirectoryListWriter writer(
            [&files](std::string_view lines) { files.append(lines); });
        ASSERT_TRUE(dirstructure::WalkDirectoryStructure(mounts, {}, writer));
        writer.flush();
        writer.trashItems(bin.items());
        writeLists(files, writer.folders(), writer.streams(), writer.trash());
    }

    void writeLists(const std::string& files, const std::string& folders,
                    const std::string& streams, const std::string& trashed) {
        writeDatabase(db, files);
        appendIndexLine(crypto::FormatDatabaseIndexRecord(
            db, std::nullopt, "D", platform::FileTimeNow(), crypto::SealOfFile(db)));
        crypto::EncryptFromMemory(db + "d", folders, key, crypto::IndexIv());
        crypto::EncryptFromMemory(db + "a", streams, key, crypto::IndexIv());
        crypto::EncryptFromMemory(db + "Bn", trashed, key, crypto::IndexIv());
    }

    // Moves a file or folder of the drive into the trash, as a desktop does.
    void toTrash(const std::string& relative) {
        const std::string name = std::filesystem::path(relative).filename();
        MakeDirs(trash + "/files");
        std::filesystem::rename(drive + "/" + relative, trash + "/files/" + name);
        WriteFile(trash + "/info/" + name + ".trashinfo",
                  "[Trash Info]\nPath=" + drive + "/" + relative + "\n");
    }

    Recorder check(dirstructure::DirectoryComparisonOptions options = {},
                   const std::string& cancelAt = {}) {
        Recorder recorder(drive);
        recorder.cancelAt = cancelAt;
        auto opened = store::OpenForWork(context, db, database::CheckOpenNeeds(),
                                         database::CheckOpenTeller(prompter, db));
        EXPECT_TRUE(opened);
        if (!opened)
            return recorder;
        dirstructure::DirectoryComparison comparison(context, mounts, bin, std::move(options));
        comparison.prepare(*opened);
        comparison.compare(recorder);
        counts = comparison.counts();
        return recorder;
    }

    dirstructure::DirectoryCounts counts;
};

class ChosenDatabase : public database::StandaloneCheckWindows {
public:
    explicit ChosenDatabase(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> choose() override { return path_; }
    database::SelfCheckResult selfCheck(const std::string&) override {
        return database::SelfCheckResult::Intact;
    }
    std::unique_ptr<ui::Progress> openWindow(const std::string&, int64_t count) override {
        entries = count;
        return std::make_unique<testsupport::RecordingProgressRef>(window);
    }

    testsupport::RecordingProgress window;
    int64_t entries = -1;

private:
    std::string path_;
};

} // namespace

TEST(DirectoryComparison, AnUnchangedDriveReportsNothing) {
    DirectoryFixture f;
    f.create();
    const Recorder recorder = f.check();
    EXPECT_EQ(recorder.changes, Lines{});
    EXPECT_EQ(recorder.finished, 1);
    EXPECT_EQ(recorder.totals.listed, 7);
    EXPECT_EQ(recorder.totals.checked, 7);
    EXPECT_EQ(recorder.totals.identical, 7);
    EXPECT_FALSE(recorder.totals.cancelled);
    EXPECT_EQ(f.prompter.texts(), Lines{});
}

// Paths match exactly: a new "x" beside "x.txt" and a new "dir" beside "dir2" are added, and each
// change is reported in its place: files as the walk meets them (a folder's files before its
// subfolders; a removed file once the next stored file is found), then the drive's removed and
// added folders, then the stored files after the last one found.
TEST(DirectoryComparison, ChangesAreReportedInTheirOrderAndPathsMatchExactly) {
    DirectoryFixture f;
    f.create();
    std::filesystem::remove(f.drive + "/d/n.txt");
    std::filesystem::remove(f.drive + "/d/o.txt");
    WriteFile(f.drive + "/d/x", "new");
    WriteFile(f.drive + "/d/b.txt", "new");
    std::filesystem::remove_all(f.drive + "/e");
    std::filesystem::remove(f.drive + "/z.txt");
    MakeDirs(f.drive + "/dir");
    WriteFile(f.drive + "/y.txt", "after the last");

    const Recorder recorder = f.check();
    EXPECT_EQ(recorder.changes,
              (Lines{"A R/y.txt", "A R/d/b.txt", "R R/z.txt", "A R/d/x", "R R/d/n.txt",
                     "R R/d/o.txt", "DR R/e", "DR R/e/sub", "DA R/dir", "R R/e/sub/f.txt"}));
    EXPECT_EQ(f.counts.filesAdded, 3u);
    EXPECT_EQ(f.counts.filesRemoved, 4u);
    EXPECT_EQ(f.counts.foldersRemoved, 2u);
    EXPECT_EQ(f.counts.foldersAdded, 1u);
    EXPECT_EQ(recorder.totals.identical, 3);
}

// A file or folder of the database now in the trash is moved there (its files and subfolders
// with it); an item made since and trashed is reported once, unless a record accounts for it.
TEST(DirectoryComparison, TheTrashAccountsForWhatWasMovedThere) {
    DirectoryFixture f;
    f.toTrash("a.txt"); // trashed before the database was made: no change
    f.create();
    f.toTrash("d/m.txt");
    f.toTrash("e");
    WriteFile(f.drive + "/new.txt", "made then trashed");
    f.toTrash("new.txt");
    MakeDirs(f.drive + "/newdir/inner");
    f.toTrash("newdir");
    // Trashed "x" is not the stored "x.txt" beside it, which is plainly removed.
    std::filesystem::remove(f.drive + "/d/x.txt");
    WriteFile(f.drive + "/d/x", "made then trashed");
    f.toTrash("d/x");

    const Recorder recorder = f.check();
    EXPECT_EQ(recorder.changes,
              (Lines{"B R/d/m.txt", "DB R/e", "DB R/e/sub", "R R/d/x.txt", "B R/e/sub/f.txt",
                     "FN R/new.txt", "DN R/newdir", "FN R/d/x"}));
    EXPECT_EQ(f.counts.filesMovedToBin, 2u);
    EXPECT_EQ(f.counts.foldersMovedToBin, 2u);
    EXPECT_EQ(f.counts.filesCreatedThenBinned, 2u);
    EXPECT_EQ(f.counts.foldersCreatedThenBinned, 1u);
}

// Streams of files, folders and the drive's root; "x" beside "xy" is a stream of its own.
TEST(DirectoryComparison, StreamsAreComparedByExactName) {
    DirectoryFixture f;
    if (!SetStream(f.drive + "/a.txt", "user.xy"))
        GTEST_SKIP() << "no user extended attributes here";
    ASSERT_TRUE(SetStream(f.drive + "/d", "user.kept"));
    ASSERT_TRUE(SetStream(f.drive, "user.gone"));
    f.create();
    ASSERT_EQ(::lremovexattr((f.drive + "/a.txt").c_str(), "user.xy"), 0);
    ASSERT_TRUE(SetStream(f.drive + "/a.txt", "user.x"));
    ASSERT_EQ(::lremovexattr(f.drive.c_str(), "user.gone"), 0);
    ASSERT_TRUE(SetStream(f.drive, "user.root"));

    const Recorder recorder = f.check();
    EXPECT_EQ(recorder.changes, (Lines{"AR R/a.txt:user.xy", "AR R/:user.gone", "AA R/a.txt:user.x",
                                       "AA R/:user.root"}));
    EXPECT_EQ(f.counts.streamsAdded, 2u);
    EXPECT_EQ(f.counts.streamsRemoved, 2u);
}

// The folders of a mount that is gone are removed under the mount above it; its files are the
// rest of the file list.
TEST(DirectoryComparison, AMountGoneIsReportedUnderTheMountAboveIt) {
    DirectoryFixture f;
    WriteFile(f.drive + "/mnt/g.txt", "g");
    WriteFile(f.drive + "/mnt/sub/h.txt", "h");
    f.mounts = Mounts({f.drive, f.drive + "/mnt"});
    f.create();
    std::filesystem::remove_all(f.drive + "/mnt");
    MakeDirs(f.drive + "/mnt"); // the mount point stays, empty
    f.mounts = Mounts({f.drive});

    const Recorder recorder = f.check();
    EXPECT_EQ(recorder.changes, (Lines{"DR R/mnt/sub", "R R/mnt/g.txt", "R R/mnt/sub/h.txt"}));
}

// A damaged companion is named and nothing is compared with it; a missing one is told and counts
// as empty; a damaged file list stops the check before it starts.
TEST(DirectoryComparison, DamagedAndMissingListsAreTold) {
    DirectoryFixture f;
    f.create();
    crypto::EncryptFromMemory(f.db + "d", "relative/folder\r\n", f.key, crypto::IndexIv());
    std::filesystem::remove(f.db + "a");
    std::filesystem::remove(f.drive + "/dir2");
    std::filesystem::remove(f.drive + "/z.txt");
    Recorder recorder = f.check();
    EXPECT_EQ(recorder.changes, Lines{"R R/z.txt"});
    const Lines shown = f.prompter.texts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], ui::DamagedFileText(f.db + "d"));
    EXPECT_NE(shown[1].find("A required file does not exist!"), std::string::npos);

    f.writeLists("/ok\r\nno-path\r\n", "", "", "");
    auto opened = store::OpenForWork(f.context, f.db, database::CheckOpenNeeds(),
                                     database::CheckOpenTeller(f.prompter, f.db));
    ASSERT_TRUE(opened);
    dirstructure::DirectoryComparison comparison(f.context, f.mounts, f.bin);
    try {
        comparison.prepare(*opened);
        FAIL() << "a damaged file list was compared";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.cause(), platform::kCauseInvalidFile);
        EXPECT_EQ(error.path(), f.db);
    }
}

TEST(DirectoryComparison, CancelStopsTheWalkWithNothingAfter) {
    DirectoryFixture f;
    f.create();
    std::filesystem::remove(f.drive + "/a.txt");
    std::filesystem::remove(f.drive + "/z.txt");
    const Recorder recorder = f.check({}, f.drive + "/d/n.txt");
    // Both removals were found as d/m.txt was; nothing after d/n.txt, not the folders either.
    EXPECT_EQ(recorder.changes, (Lines{"R R/a.txt", "R R/z.txt"}));
    EXPECT_TRUE(recorder.totals.cancelled);
    EXPECT_EQ(recorder.finished, 1);
}

TEST(DirectoryComparison, TheFatAdjustmentFollowsTheInstallFoldersFileSystem) {
    const platform::MountTable mounts =
        platform::MountTable::Parse("1 0 8:1 / / rw - ext4 /dev/a rw\n"
                                    "2 1 8:2 / /media/stick rw - vfat /dev/b rw\n"
                                    "3 1 8:3 / /media/card rw - exfat /dev/c rw\n");
    EXPECT_FALSE(dirstructure::NeedsFatAdjustment(mounts, "/opt/darirudizi/"));
    EXPECT_TRUE(dirstructure::NeedsFatAdjustment(mounts, "/media/stick/darirudizi/"));
    EXPECT_TRUE(dirstructure::NeedsFatAdjustment(mounts, "/media/card/"));
    EXPECT_FALSE(dirstructure::NeedsFatAdjustment(mounts, "/media/sticks/"));
}

// On a FAT install folder a whole removal pairs with one whole addition of the same path; a
// second addition stays, and so does every record on another file system.
TEST(DirectoryComparison, FatPairingDropsOneRemovalWithOneAddition) {
    for (const bool fat : {false, true}) {
        DirectoryFixture f;
        std::filesystem::remove_all(f.drive);
        WriteFile(f.drive + "/a", "a");
        WriteFile(f.drive + "/b", "b");
        // Stored out of the walk's order: b is passed over for a, then found again.
        f.writeLists(f.drive + "/b\r\n" + f.drive + "/a\r\n", "", "", "");
        const Recorder recorder = f.check({.fatAdjustment = fat});
        EXPECT_EQ(recorder.changes, fat ? Lines{} : (Lines{"R R/b", "A R/b"})) << fat;
        EXPECT_EQ(f.counts.filesAdded + f.counts.filesRemoved, fat ? 0u : 2u);
    }
}

// The standalone check's frame runs the comparison into the "DirChk" report, one line a change,
// and the window's counts follow the changes.
TEST(DirectoryComparison, TheStandaloneCheckStoresTheReport) {
    DirectoryFixture f;
    f.create();
    WriteFile(f.drive + "/d/new\r\n%\x7f", "escaped");
    std::filesystem::remove(f.drive + "/dir2");

    dirstructure::DirectoryComparison comparison(f.context, f.mounts, f.bin);
    ChosenDatabase windows(f.db);
    database::KindComparisonRun<DirectoryChangeRecord> run(
        comparison, dirstructure::CountsShownReportFormat(
                        comparison.counts(), [&windows]() -> ui::Progress* {
                            return windows.entries < 0 ? nullptr : &windows.window;
                        }));
    session::KindEntryPointTable table;
    int shown = 0;
    table.registerReportView(session::Kind::DirectoryStructure, [&shown] { ++shown; });
    EXPECT_EQ(database::RunStandaloneCheck({.kind = session::Kind::DirectoryStructure,
                                            .store = f.context,
                                            .settings = f.settings,
                                            .windows = windows,
                                            .entryPoints = table},
                                           run),
              database::CheckEnd::ReportShown);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(windows.entries, 7);
    const std::string report = session::ComponentReport(session::Kind::DirectoryStructure,
                                                        f.installFolder + "DirChk084261495k")
                                   .read(f.context)
                                   .text;
    EXPECT_EQ(report, f.drive +
                          "/d/new%0D%0A%25%7F\x7f"
                          "A\x7f\r\n" +
                          f.drive +
                          "/dir2\x7f"
                          "DR\x7f\r\n");
    namespace ids = ui::progress_ids;
    EXPECT_EQ(windows.window.textHistory().at(ids::kFilesAdded), (Lines{"1", "1"}));
    EXPECT_EQ(windows.window.text(ids::kFoldersRemoved), "1");
    EXPECT_EQ(windows.window.text(ids::kFilesRemoved), "0");
    EXPECT_EQ(f.prompter.texts(), Lines{});
}

// Every name is escaped, so none can split a line or a field; a mount root keeps its "/" in the
// stream list; a line that does not read as written is refused.
TEST(DirectoryLists, LinesReadBackAsWrittenAndNothingElseReads) {
    const std::string odd = "/a\r\nb\x7f%c";
    EXPECT_EQ(dirstructure::FileListLine(odd), "/a%0D%0Ab%7F%25c\r\n");
    EXPECT_EQ(dirstructure::ParseFileListLine("/a%0D%0Ab%7F%25c"), odd);
    EXPECT_EQ(dirstructure::StreamListLine("/mnt/", "user.x\x7fy"), "/mnt/\x7fuser.x%7Fy\r\n");
    EXPECT_EQ(dirstructure::ParseStreamListLine("/mnt/\x7fuser.x%7Fy"),
              std::make_pair(std::string("/mnt/"), std::string("user.x\x7fy")));
    for (const std::string_view bad : {"", "relative", "/", "/folder/",
                                       "/a\x7f"
                                       "b",
                                       "/a%zz", "/a\tb"})
        EXPECT_FALSE(dirstructure::ParseFileListLine(bad)) << bad;
    for (const std::string_view bad : {"/a", "/a\x7f", "rel\x7fname", "/a\x7fx\x7fy", "/a\x7f%z"})
        EXPECT_FALSE(dirstructure::ParseStreamListLine(bad)) << bad;
    EXPECT_THROW(dirstructure::ReadTrashList("/ok\r\n/bad/\r\n", "/db/Bn"), ui::DamagedFile);
    EXPECT_EQ(dirstructure::ReadFolderList("/a\r\n/b\n", "/db/d"), (Lines{"/a", "/b"}));
}

namespace {

class NoShow : public schedule::PassShow {
public:
    explicit NoShow(ui::SoundPlayer& sound) : sound_(sound) {}
    schedule::PassFeedback::Setup open(const std::string&, int64_t) override {
        return {.window = nullptr,
                .meter = nullptr,
                .tray = nullptr,
                .sound = sound_,
                .changeSound = std::nullopt,
                .sessionEnding = [] { return false; }};
    }

private:
    ui::SoundPlayer& sound_;
};

} // namespace

// The scheduled pass logs the same changes, one line each, and the ten totals after them.
TEST(DirectoryComparison, TheScheduledPassLogsEachChangeAndTheTotals) {
    DirectoryFixture f;
    f.create();
    std::filesystem::remove(f.drive + "/z.txt");
    MakeDirs(f.drive + "/dir");

    dirstructure::DirectoryComparison comparison(f.context, f.mounts, f.bin);
    testsupport::RecordingSoundPlayer sound;
    NoShow show(sound);
    schedule::ComparisonPass<DirectoryChangeRecord> kind(
        {.kind = session::Kind::DirectoryStructure,
         .comparison = comparison,
         .logChange = dirstructure::LogDirectoryChange,
         .shownName = {},
         .totals =
             [&comparison](const schedule::LoggedCounts&) {
                 return dirstructure::DirectoryLogTotals(comparison.counts());
             },
         .show = show});
    schedule::SchedulingState scheduling;
    testsupport::RecordingLogMailer mailer;
    schedule::ScheduledPass({.store = {f.key, crypto::IndexIv(), f.prompter, crypto::ScheduleIv()},
                             .logIv = crypto::LogIv(),
                             .settings = f.settings,
                             .mailer = mailer,
                             .scheduling = scheduling,
                             .tray = nullptr,
                             .clock = [] { return platform::FileTimeFromUnix(1767225598, 0); }})
        .run(f.db, kind);
    const std::string log =
        crypto::DecryptToMemory(f.scheduleFolder + "Scheduled Checking Log File~", f.key,
                                crypto::LogIv(),
                                {crypto::MissingInput::Throw, "", nullptr, nullptr})
            .text;
    const std::string expected =
        "\r\nFile removed:   " + f.drive + "/z.txt\r\nDirectory added:   " + f.drive +
        "/dir\r\n\r\n0 Files Added.\r\n1 Files Removed.\r\n0 Files moved to Recycle Bin.\r\n"
        "0 Files created then moved to Recycle Bin between database checks.\r\n"
        "1 Directories Added.\r\n0 Directories Removed.\r\n0 Directories moved to Recycle Bin.\r\n"
        "0 Directories created then moved to Recycle Bin between database checks.\r\n"
        "0 Alternate Data Streams added.\r\n0 Alternate Data Streams removed.\r\n\r\n";
    EXPECT_NE(log.find(" checked.\r\n" + expected), std::string::npos) << log;
    EXPECT_EQ(f.prompter.texts(), Lines{});
}

namespace {

// The whole installation is one drive, so the walk meets the database's own files and the index.
struct CreationFixture : DirectoryFixture {
    const std::string made = databasePath("made");
    const std::string other = databasePath("other");
    testsupport::RecordingProgress window;

    CreationFixture() {
        mounts = Mounts({root});
        setConfig(session::Setting::BackupEachDatabase, "1");
        for (const char* name : {"other", "made"}) {
            const database::NewDatabaseOutcome outcome = database::CreateDatabasePass(
                {databaseFolder, name, session::Kind::DirectoryStructure}, openDatabase(),
                context, settings);
            EXPECT_TRUE(outcome.created) << name;
        }
    }

    dirstructure::CreationResult run() {
        return dirstructure::CreateDirectoryStructureDatabase(
            made, {context, settings, mounts, bin, window});
    }

    // The files of the made database, its copies included.
    Lines madeFiles() const {
        Lines found;
        for (const std::string& name : files())
            if (name.find("/made") != std::string::npos)
                found.push_back(name);
        return found;
    }
};

} // namespace

// The lists hold what the walk saw, the database's own files and copies among them, so a check
// right after reports nothing; the record is re-sealed from the file in place.
TEST(DirectoryCreation, ACheckRightAfterCreationReportsNothing) {
    CreationFixture f;
    f.toTrash("a.txt");
    const bool streams = SetStream(f.drive + "/d/m.txt", "user.kept");
    ASSERT_EQ(f.run(), dirstructure::CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    EXPECT_TRUE(f.sealHolds(f.made));
    EXPECT_EQ(f.window.text(ui::progress_ids::kScanFile), "Complete.");

    const crypto::StoreCall call = crypto::CallFor(crypto::kComponentDecryptFile, &f.prompter);
    const std::string files = f.databaseText(f.made);
    // The counts are shown now and then during the walk, and in full once it has ended.
    const Lines totals = f.window.textHistory().at(ui::progress_ids::kScanTotal);
    ASSERT_GE(totals.size(), 2u);
    EXPECT_EQ(totals[totals.size() - 2], std::to_string(platform::SplitLines(files).size()));
    if (streams) {
        EXPECT_EQ(f.window.text(ui::progress_ids::kStreamsAdded), "1");
    }
    std::vector<std::string> own = {f.made, f.made + "d", f.made + "a", f.made + "Bn",
                                    f.drive + "/z.txt"};
    for (const char* stored : {"", "d", "a", "Bn"}) {
        const std::optional<std::string> copy = store::BackupCopyName(
            f.made + stored, store::ReadBackupCopySettings(f.settings));
        ASSERT_TRUE(copy && std::filesystem::exists(*copy)) << stored;
        own.push_back(*copy);
    }
    for (const std::string& path : own)
        EXPECT_NE(files.find(dirstructure::FileListLine(path)), std::string::npos) << path;
    const std::string folders =
        crypto::DecryptToMemory(f.made + "d", f.key, crypto::IndexIv(), call).text;
    const Lines folderList = dirstructure::ReadFolderList(folders, f.made + "d");
    EXPECT_NE(std::find(folderList.begin(), folderList.end(), f.drive + "/d"), folderList.end());
    const std::string trashed =
        crypto::DecryptToMemory(f.made + "Bn", f.key, crypto::IndexIv(), call).text;
    EXPECT_EQ(dirstructure::ReadTrashList(trashed, f.made + "Bn").size(), 1u);

    f.db = f.made;
    EXPECT_EQ(f.check().changes, Lines{});
}

// Cancel during the walk, and a disk that fills at the commit: nothing of the database is left,
// and of the index only its own record is gone.
TEST(DirectoryCreation, CancelOrAFullDiskLeavesNothingOfTheDatabase) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        CreationFixture f;
        const std::string index = f.indexText();
        std::optional<testsupport::FailingStore> disk;
        if (full)
            disk.emplace(f.databaseFolder, 256); // the index beside the backups stays writable
        else
            f.window.cancelAfterPumps(3);
        EXPECT_EQ(f.run(), full ? dirstructure::CreationResult::Failed
                                : dirstructure::CreationResult::Cancelled);
        disk.reset();
        EXPECT_EQ(f.madeFiles(), Lines{});
        EXPECT_TRUE(database::FindDatabaseParts(f.indexText(), f.made).records.empty());
        EXPECT_FALSE(database::FindDatabaseParts(f.indexText(), f.other).records.empty());
        EXPECT_TRUE(std::filesystem::exists(f.other));
        // The full disk is met at the commit, once the walk is done, and told once.
        EXPECT_EQ(f.prompter.texts().size(), full ? 1u : 0u);
        if (full) {
            EXPECT_EQ(f.window.text(ui::progress_ids::kScanStatus), "Completing...");
        }
    }
}
