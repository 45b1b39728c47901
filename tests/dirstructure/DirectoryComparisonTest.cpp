#include "dirstructure/DirectoryComparison.h"

#include "crypto/BroughtUp.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PreparedCommit.h"
#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComponent.h"
#include "dirstructure/DirectoryCreation.h"
#include "dirstructure/DirectoryLog.h"
#include "frames/CheckFrame.h"
#include "platform/FileTime.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "schedule/ComparisonPass.h"
#include "schedule/TrayProgressBar.h"
#include "session/KindEntryPoints.h"
#include "session/KindReport.h"
#include "store/DatabaseAccess.h"
#include "store/OpenForWork.h"
#include "store/StoredDatabase.h"
#include "support/BindMount.h"
#include "support/CheckRuns.h"
#include "support/ChildProcess.h"
#include "support/ComponentInDriver.h"
#include "support/FailingStore.h"
#include "support/FailingStreamList.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingLogMailer.h"
#include "support/RecordingPassTray.h"
#include "support/RecordingProgressRef.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TmpfsMount.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/resource.h>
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
    void onItem(const std::string& name) override {
        if (atItem)
            atItem(name);
        cancelling_ = cancelling_ || name == cancelAt;
    }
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
    std::function<void(const std::string&)> atItem; // told of each file as the walk meets it

private:
    std::string drive_;
    bool cancelling_ = false;
};

bool SetStream(const std::string& path, const std::string& name) {
    return ::lsetxattr(path.c_str(), name.c_str(), "v", 1, 0) == 0;
}

// The frames a stored database is checked in: the comparison on its own (as the standalone and
// scheduled checks run it) or a complete system's component check.
enum class Frame { Comparison, Component };

// The counts a window's section shows.
dirstructure::DirectoryCounts CountsShown(const testsupport::RecordingProgress& section) {
    namespace ids = ui::progress_ids;
    const auto shown = [&section](int id) {
        return static_cast<uint32_t>(std::stoul(section.text(id)));
    };
    return {shown(ids::kFilesAdded),     shown(ids::kFilesRemoved),
            shown(ids::kFilesTrashed),   shown(ids::kFilesMadeTrashed),
            shown(ids::kFoldersAdded),   shown(ids::kFoldersRemoved),
            shown(ids::kFoldersTrashed), shown(ids::kFoldersMadeTrashed),
            shown(ids::kStreamsAdded),   shown(ids::kStreamsRemoved)};
}

// A drive of fixture files, a database made of it by the lists' writer (a standalone one, or a
// complete system's component), and checks of it.
struct DirectoryFixture : testsupport::Installation {
    const Frame frame;
    const std::string drive = file("drive");
    const std::string home = file("home");
    const std::string trash = home + "/.local/share/Trash";
    // With a dot, so its backup copies are not simply its names with the character appended.
    const std::string completeSystem = databasePath("full.cdb");
    std::string db = databasePath("dir.db");
    platform::MountTable mounts = testsupport::FixtureMounts({drive});
    platform::RecycleBin bin{platform::UserAccount{::getuid(), ::getgid(), home}, {}};
    session::StoreContext context = store();

    explicit DirectoryFixture(Frame checkedIn = Frame::Comparison) : frame(checkedIn) {
        if (frame == Frame::Component)
            db = dirstructure::ComponentListPaths(completeSystem).files;
        WriteFile(drive + "/a.txt", "a");
        WriteFile(drive + "/d/m.txt", "m");
        WriteFile(drive + "/d/n.txt", "n");
        WriteFile(drive + "/d/o.txt", "o");
        WriteFile(drive + "/d/x.txt", "x");
        MakeDirs(drive + "/dir2");
        WriteFile(drive + "/e/sub/f.txt", "f");
        WriteFile(drive + "/z.txt", "z");
    }

    // Walks the machine as it is now and hands on its lists: the file list, and the writer that
    // holds the others.
    void walk(const std::function<void(const std::string& files,
                                       const dirstructure::DirectoryListWriter& writer)>& lists) {
        std::string files;
        dirstructure::DirectoryListWriter writer(
            [&files](std::string_view lines) { files.append(lines); });
        ASSERT_TRUE(dirstructure::WalkDirectoryStructure(mounts, {}, writer));
        writer.flush();
        writer.trashItems(bin.items());
        lists(files, writer);
    }

    void create() {
        walk([this](const std::string& files, const dirstructure::DirectoryListWriter& writer) {
            writeLists(files, writer.folders(), writer.streams(), writer.trash());
        });
    }

    dirstructure::DirectoryListPaths lists() const {
        return frame == Frame::Component ? dirstructure::ComponentListPaths(completeSystem)
                                         : dirstructure::StandaloneListPaths(db);
    }

    // Commits the lists of a walk of the machine now over the database and its lists, with their
    // copies and the seal that ties them to the database, as a creation's commit does.
    void commitSealed() {
        walk([this](const std::string& files, const dirstructure::DirectoryListWriter& writer) {
            const dirstructure::DirectoryListPaths paths = lists();
            const crypto::StoreCall call =
                crypto::CallFor(crypto::kComponentDecryptFile, &prompter);
            store::StoredDatabase database(paths.files, key, call);
            database.rewrite(files);
            std::vector<store::StoredDatabase> written;
            for (const std::string* list : {&paths.folders, &paths.streams, &paths.trash})
                written.emplace_back(*list, crypto::IndexIv(), key, call);
            written[0].rewrite(writer.folders());
            written[1].rewrite(writer.streams());
            written[2].rewrite(writer.trash());
            store::StoredDatabase::CommitExtras extras;
            for (store::StoredDatabase& list : written)
                extras.companions.push_back(&list);
            database.commit(indexAccess(), store::ReadBackupCopySettings(settings), extras);
        });
    }

    void writeLists(const std::string& files, const std::string& folders,
                    const std::string& streams, const std::string& trashed) {
        const dirstructure::DirectoryListPaths paths = lists();
        testsupport::RecordDatabase(*this, paths.files, "D", files);
        crypto::EncryptFromMemory(paths.folders, folders, key, crypto::IndexIv());
        crypto::EncryptFromMemory(paths.streams, streams, key, crypto::IndexIv());
        crypto::EncryptFromMemory(paths.trash, trashed, key, crypto::IndexIv());
    }

    // Moves a file or folder of the drive into the home trash, as a desktop does.
    void toTrash(const std::string& relative) { toTrash(relative, trash, drive + "/"); }

    // Moves it into the trash folder into, whose items name their paths from named: the drive's
    // own trash names them below the drive.
    void toTrash(const std::string& relative, const std::string& into, const std::string& named) {
        const std::string name = std::filesystem::path(relative).filename();
        MakeDirs(into + "/files");
        std::filesystem::rename(drive + "/" + relative, into + "/files/" + name);
        WriteFile(into + "/info/" + name + ".trashinfo",
                  "[Trash Info]\nPath=" + named + relative + "\n");
    }

    // The user's trash on the walked drive: the home trash below it (its folders made before the
    // database, the trash itself not) and the drive's own trash at its top.
    std::pair<std::string, std::string> trashOnTheDrive() {
        const std::string homeOnDrive = drive + "/home";
        MakeDirs(homeOnDrive + "/.local/share");
        bin = platform::RecycleBin(platform::UserAccount{::getuid(), ::getgid(), homeOnDrive},
                                   {drive});
        return {homeOnDrive + "/.local/share/Trash",
                drive + "/.Trash-" + std::to_string(::getuid())};
    }

    Recorder check(dirstructure::DirectoryComparisonOptions options = {},
                   const std::string& cancelAt = {}) {
        Recorder recorder(drive);
        recorder.cancelAt = cancelAt;
        recorder.atItem = atItem;
        if (frame == Frame::Component)
            return checkComponent(options, recorder);
        dirstructure::DirectoryComparison comparison(context, settings, mounts, bin,
                                                     std::move(options));
        auto opened =
            store::OpenForWork(context, db, frames::CheckOpenNeeds(comparison.companions(db)),
                               frames::CheckOpenTeller(prompter, db));
        EXPECT_TRUE(opened);
        if (!opened)
            return recorder;
        comparison.prepare(*opened);
        comparison.compare(recorder);
        counts = comparison.counts();
        return recorder;
    }

    // The component check, its report read back as the recorder would have seen its changes and
    // its counts as its section shows them.
    Recorder checkComponent(const dirstructure::DirectoryComparisonOptions& options,
                            Recorder& recorder) {
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        const frames::ComponentOutcome outcome = dirstructure::CheckCompleteDirectoryComponent(
            {completeSystem, section, cancel},
            {context, settings, mounts, bin, options.fatAdjustment, options.walk});
        EXPECT_TRUE(outcome.checked);
        EXPECT_FALSE(cancel.completeCheckCancelled);
        EXPECT_EQ(section.statusIconAt(ui::progress_ids::kDirectoryMark),
                  ui::Progress::StatusIcon::Complete);
        EXPECT_EQ(section.barPosition(ui::progress_ids::kDirectoryCheckBar), ui::kProgressUpper);
        const std::string text = report();
        const auto lines = dirstructure::ParseDirChkReport(text);
        EXPECT_TRUE(lines.whole()) << platform::EscapeRecordText(text);
        for (const dirstructure::DirChkLine& line : lines.lines)
            recorder.onChange(line.change());
        recorder.onFinished(outcome.totals);
        counts = CountsShown(section);
        return recorder;
    }

    std::string report() {
        return session::KindReport(session::Kind::DirectoryStructure,
                                   installFolder + "DirChk084261495k")
            .read(context)
            .text;
    }

    dirstructure::DirectoryCounts counts;
    std::function<void(const std::string&)> atItem; // for the comparison frame's observer
};

// What the comparison told its window.
struct Watcher : dirstructure::DirectoryCheckWatcher {
    void driveStarted(const std::string&) override {}
    void fileExamined(int64_t) override {}
    void counted(const dirstructure::DirectoryCounts& counts) override { shown.push_back(counts); }
    void phaseStarted(dirstructure::DirectoryCheckPhase phase) override { phases.push_back(phase); }

    std::vector<dirstructure::DirectoryCounts> shown;
    std::vector<dirstructure::DirectoryCheckPhase> phases;
};
// The mutations below run in both frames and must give the same changes in the same order.
class DirectoryMutations : public ::testing::TestWithParam<Frame> {};

using ChosenDatabase = testsupport::ScriptedCheckWindows;

} // namespace

TEST_P(DirectoryMutations, AnUnchangedDriveReportsNothing) {
    DirectoryFixture f(GetParam());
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
TEST_P(DirectoryMutations, ChangesAreReportedInTheirOrderAndPathsMatchExactly) {
    DirectoryFixture f(GetParam());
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
TEST_P(DirectoryMutations, TheTrashAccountsForWhatWasMovedThere) {
    DirectoryFixture f(GetParam());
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

// Streams of files, folders and the drive's root; "x" beside "xy" is a stream of its own. The
// security names (capabilities, labels) are streams too, where the file system takes them.
TEST_P(DirectoryMutations, StreamsAreComparedByExactName) {
    DirectoryFixture f(GetParam());
    if (!SetStream(f.drive + "/a.txt", "user.xy"))
        GTEST_SKIP() << "no user extended attributes here";
    ASSERT_TRUE(SetStream(f.drive + "/d", "user.kept"));
    ASSERT_TRUE(SetStream(f.drive, "user.gone"));
    const bool security = SetStream(f.drive + "/a.txt", "security.t");
    f.create();
    ASSERT_EQ(::lremovexattr((f.drive + "/a.txt").c_str(), "user.xy"), 0);
    ASSERT_TRUE(SetStream(f.drive + "/a.txt", "user.x"));
    ASSERT_EQ(::lremovexattr(f.drive.c_str(), "user.gone"), 0);
    ASSERT_TRUE(SetStream(f.drive, "user.root"));
    if (security) {
        ASSERT_EQ(::lremovexattr((f.drive + "/a.txt").c_str(), "security.t"), 0);
        ASSERT_TRUE(SetStream(f.drive + "/z.txt", "security.t"));
    }

    const Recorder recorder = f.check();
    Lines expected = {"AR R/a.txt:user.xy", "AR R/:user.gone", "AA R/a.txt:user.x",
                      "AA R/:user.root"};
    if (security) {
        expected.insert(expected.begin(), "AR R/a.txt:security.t");
        expected.insert(expected.end() - 1, "AA R/z.txt:security.t");
    }
    EXPECT_EQ(recorder.changes, expected);
    EXPECT_EQ(f.counts.streamsAdded, security ? 3u : 2u);
    EXPECT_EQ(f.counts.streamsRemoved, security ? 3u : 2u);
}

// The folders of a mount that is gone are removed under the mount above it; its files are the
// rest of the file list.
TEST_P(DirectoryMutations, AMountGoneIsReportedUnderTheMountAboveIt) {
    DirectoryFixture f(GetParam());
    WriteFile(f.drive + "/mnt/g.txt", "g");
    WriteFile(f.drive + "/mnt/sub/h.txt", "h");
    f.mounts = testsupport::FixtureMounts({f.drive, f.drive + "/mnt"});
    f.create();
    std::filesystem::remove_all(f.drive + "/mnt");
    MakeDirs(f.drive + "/mnt"); // the mount point stays, empty
    f.mounts = testsupport::FixtureMounts({f.drive});

    const Recorder recorder = f.check();
    EXPECT_EQ(recorder.changes, (Lines{"DR R/mnt/sub", "R R/mnt/g.txt", "R R/mnt/sub/h.txt"}));
}

// A file system mounted on a walked folder during the check, once its parent was listed, is not
// walked in the folder's name: the check reports what the next one reports, which meets the mount
// in its mount table: the folder's own files out of sight, nothing of the mount added.
TEST(DirectoryComparison, AMountMadeDuringTheCheckIsNotWalkedAsTheFolderWas) {
    for (const bool bind : {false, true}) {
        SCOPED_TRACE(bind ? "a bind mount of another file system" : "a tmpfs");
        DirectoryFixture f;
        f.create();
        const std::string folder = f.drive + "/e";
        testsupport::TmpfsMount other(f.file("other"), "size=1m");
        if (!other.mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here";
        WriteFile(other.path() + "/bound/sub/f.txt", "f");
        WriteFile(other.path() + "/bound/more.txt", "m");
        std::optional<testsupport::TmpfsMount> tmpfs;
        std::optional<testsupport::BindMount> bound;
        bool mounted = false;
        f.atItem = [&](const std::string& path) {
            if (path != f.drive + "/a.txt")
                return;
            if (bind)
                mounted = bound.emplace(other.path() + "/bound", folder).mounted();
            else
                mounted = tmpfs.emplace(folder, "size=1m").mounted();
            if (mounted && !bind)
                WriteFile(folder + "/inside.txt", "i");
        };
        const Recorder during = f.check();
        ASSERT_TRUE(mounted);

        f.atItem = nullptr;
        f.mounts = platform::MountTable::Parse("1 0 8:1 / " + f.drive +
                                               " rw - ext4 /dev/x rw\n"
                                               "2 0 0:99 / " +
                                               folder + " rw - tmpfs tmpfs rw\n");
        const Recorder after = f.check();
        EXPECT_EQ(during.changes, (Lines{"DR R/e/sub", "R R/e/sub/f.txt"}));
        EXPECT_EQ(after.changes, during.changes);
    }
}

// A damaged or missing companion without a copy is named and nothing is compared with it; a
// damaged file list (a line that is no path, or a path listed twice, which no walk writes) stops
// the check before it starts.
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
    EXPECT_EQ(shown[1], crypto::MissingFileMessage("CCDN", f.db + "a"));

    const std::string twice = dirstructure::FileListLine(f.drive + "/a.txt");
    for (const std::string& files : {std::string("/ok\r\nno-path\r\n"), twice + twice}) {
        f.writeLists(files, "", "", "");
        dirstructure::DirectoryComparison comparison(f.context, f.settings, f.mounts, f.bin);
        auto opened =
            store::OpenForWork(f.context, f.db, frames::CheckOpenNeeds(comparison.companions(f.db)),
                               frames::CheckOpenTeller(f.prompter, f.db));
        ASSERT_TRUE(opened);
        try {
            comparison.prepare(*opened);
            ADD_FAILURE() << "a damaged file list was compared: " << files;
        } catch (const platform::FileError& error) {
            EXPECT_EQ(error.cause(), platform::kCauseInvalidFile);
            EXPECT_EQ(error.path(), f.db);
        }
    }
}

// A companion of terabytes costs nothing to make sparse and there is no room to read it: it is
// told as unreadable and the check goes on without it. Checked in a child that may take no more
// than 64 GiB, so the list can be given no room whatever the system's overcommit policy.
TEST(DirectoryComparison, ACompanionTooLargeToReadIsToldAndTheCheckGoesOn) {
    DirectoryFixture f;
    f.create();
    std::filesystem::remove(f.drive + "/z.txt");
    ASSERT_EQ(::truncate((f.db + "a").c_str(), off_t{1} << 42), 0);
    const int code = testsupport::RunInChild([&] {
        const rlimit room{rlim_t{64} << 30, rlim_t{64} << 30};
        if (::setrlimit(RLIMIT_AS, &room) != 0)
            return 2;
        try {
            const Recorder recorder = f.check();
            const Lines shown = f.prompter.texts();
            const bool told = shown.size() == 1 && shown[0].find(f.db + "a") != std::string::npos;
            return recorder.changes == Lines{"R R/z.txt"} && told ? 0 : 3;
        } catch (const std::bad_alloc&) {
            return 4;
        }
    });
    EXPECT_EQ(code, 0);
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
TEST_P(DirectoryMutations, FatPairingDropsOneRemovalWithOneAddition) {
    for (const bool fat : {false, true}) {
        DirectoryFixture f(GetParam());
        std::filesystem::remove_all(f.drive);
        WriteFile(f.drive + "/a", "a");
        WriteFile(f.drive + "/b", "b");
        // Stored out of the walk's order: b is passed over for a, then found again.
        f.writeLists(f.drive + "/b\r\n" + f.drive + "/a\r\n", "", "", "");
        Watcher watcher;
        const Recorder recorder = f.check({.fatAdjustment = fat, .watcher = &watcher});
        EXPECT_EQ(recorder.changes, fat ? Lines{} : (Lines{"R R/b", "A R/b"})) << fat;
        EXPECT_EQ(f.counts.filesAdded + f.counts.filesRemoved, fat ? 0u : 2u);
        // The window counts each change as it is found; the pairing lowers them at its end. (The
        // component's section has a watcher of its own.)
        if (GetParam() == Frame::Component)
            continue;
        EXPECT_EQ(watcher.phases.size(), fat ? 4u : 3u);
        ASSERT_GE(watcher.shown.size(), 2u);
        EXPECT_EQ(watcher.shown[1].filesAdded + watcher.shown[1].filesRemoved, 2u);
        EXPECT_EQ(watcher.shown.back(), f.counts);
    }
}

// Drives whose mount points extend one another's are drives of their own: each keeps its folders,
// and the folder where one is mounted belongs to the drive that holds it, never to the drive whose
// path it extends.
TEST_P(DirectoryMutations, AMountWhosePathExtendsAnothersIsNoFolderOfIt) {
    DirectoryFixture f(GetParam());
    std::vector<std::string> points{f.drive};
    for (const char* mount : {"srv", "srv2", "media/usb", "media/usb1"}) {
        points.push_back(f.drive + "/" + mount);
        WriteFile(points.back() + "/sub/f.txt", mount);
    }
    f.mounts = testsupport::FixtureMounts(points);
    f.create();
    EXPECT_EQ(f.check().changes, Lines{});

    std::filesystem::remove_all(f.drive + "/srv2/sub");
    EXPECT_EQ(f.check().changes, (Lines{"DR R/srv2/sub", "R R/srv2/sub/f.txt"}));
}

// With the trash on a walked drive, its folders and everything in them are no added folders: an
// item made since the database and trashed is reported once, as made then trashed, and one of the
// database as moved there.
TEST_P(DirectoryMutations, FoldersInTheTrashOnAWalkedDriveAreNotAdded) {
    DirectoryFixture f(GetParam());
    const auto [homeTrash, driveTrash] = f.trashOnTheDrive();
    f.create();
    MakeDirs(f.drive + "/newdir/inner/deepest");
    f.toTrash("newdir", homeTrash, f.drive + "/");
    MakeDirs(f.drive + "/other/inner");
    f.toTrash("other", driveTrash, "");
    f.toTrash("e", driveTrash, "");

    const Recorder recorder = f.check();
    EXPECT_EQ(recorder.changes,
              (Lines{"DB R/e", "DB R/e/sub", "B R/e/sub/f.txt", "DN R/other", "DN R/newdir"}));
}

// A trash folder is one only when it is a real folder of the trash's user, and so are its files
// and info folders: what another user plants under those names after the database was made is
// compared as any other entry, and no item of it counts. In one of them that others may write,
// what is not the user's item is compared as any other entry. Giving a folder away needs root.
TEST_P(DirectoryMutations, AFolderUnderTheTrashNameThatIsNotTheUsersIsNoTrash) {
    const auto giveAway = [](const std::string& path) {
        ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << path;
    };
    using Plant = std::function<void(DirectoryFixture & f, const std::string& homeTrash,
                                     const std::string& driveTrash)>;
    const struct {
        const char* planted;
        bool needsRoot;
        Plant plant;
        Lines changes; // the drive's trash written "T", the home trash "H"
    } cases[] = {
        {"the drive's trash a symlink",
         false,
         [](DirectoryFixture& f, const std::string&, const std::string& driveTrash) {
             std::filesystem::remove_all(driveTrash);
             WriteFile(f.file("elsewhere/files/x"), "x");
             WriteFile(f.file("elsewhere/info/x.trashinfo"), "[Trash Info]\nPath=x\n");
             testsupport::MakeSymlink(f.file("elsewhere"), driveTrash);
         },
         {"A T", "FN R/y"}},
        {"the drive's trash another user's",
         true,
         [&](DirectoryFixture&, const std::string&, const std::string& driveTrash) {
             giveAway(driveTrash);
         },
         {"A T/files/x", "A T/info/x.trashinfo", "DA T", "DA T/files", "DA T/info", "FN R/y"}},
        {"the home trash's info a symlink",
         false,
         [](DirectoryFixture& f, const std::string& homeTrash, const std::string&) {
             std::filesystem::rename(homeTrash + "/info", f.file("info"));
             testsupport::MakeSymlink(f.file("info"), homeTrash + "/info");
         },
         {"A H/info", "FN R/x"}},
        {"the home trash's files another user's",
         true,
         [&](DirectoryFixture&, const std::string& homeTrash, const std::string&) {
             giveAway(homeTrash + "/files");
         },
         {"A H/files/y", "DA H/files", "FN R/x"}},
        {"the drive's trash and its files open to others, another user's files in them",
         true,
         [&](DirectoryFixture&, const std::string&, const std::string& driveTrash) {
             for (const std::string& folder : {driveTrash, driveTrash + "/files"})
                 ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
             for (const std::string& planted :
                  {driveTrash + "/beside", driveTrash + "/files/planted",
                   driveTrash + "/files/folder/f"}) {
                 WriteFile(planted, "p");
                 giveAway(planted);
             }
             giveAway(driveTrash + "/files/folder");
         },
         {"A T/beside", "A T/files/planted", "A T/files/folder/f", "DA T/files/folder", "FN R/x",
          "FN R/y"}},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.planted);
        DirectoryFixture f(GetParam());
        const auto [homeTrash, driveTrash] = f.trashOnTheDrive();
        f.create();
        WriteFile(f.drive + "/x", "x");
        f.toTrash("x", driveTrash, "");
        WriteFile(f.drive + "/y", "y");
        f.toTrash("y", homeTrash, f.drive + "/");
        c.plant(f, homeTrash, driveTrash);

        Lines expected;
        for (std::string line : c.changes) {
            const size_t at = line.find(' ') + 1;
            if (line[at] == 'T')
                line.replace(at, 1, "R" + driveTrash.substr(f.drive.size()));
            else if (line[at] == 'H')
                line.replace(at, 1, "R" + homeTrash.substr(f.drive.size()));
            expected.push_back(line);
        }
        EXPECT_EQ(f.check().changes, expected);
    }
}

// A companion list that is missing or damaged is named with its path and never read as empty, so
// an unchanged machine gets no change reported. Its backup copy is compared in its place where the
// database's own copy, written in the same commit, still holds the database's seal; else nothing is
// compared with the list. A list cut to nothing reads as an empty list, but its bytes are not its
// proved copy's: it is damaged too. Each of the two is proved on its own: a whole list whose copy
// is cut short is compared, and the copy named. A change that only the list shows tells which it
// was.
TEST_P(DirectoryMutations, AMissingOrDamagedListIsNamedAndItsProvedCopyComparedInItsPlace) {
    enum class Loss {
        Missing,
        MissingWithoutCopy,
        MissingCopyUnproved,
        Damaged,
        CutToNothing,
        CopyCutToHalf
    };
    struct List {
        std::string dirstructure::DirectoryListPaths::*path;
        std::function<void(DirectoryFixture&)> change;
        std::string changed;
    };
    const List lists[] = {
        {&dirstructure::DirectoryListPaths::folders,
         [](DirectoryFixture& f) { std::filesystem::remove(f.drive + "/dir2"); }, "DR R/dir2"},
        {&dirstructure::DirectoryListPaths::streams,
         [](DirectoryFixture& f) {
             ASSERT_EQ(::lremovexattr((f.drive + "/z.txt").c_str(), "user.s"), 0);
         },
         "AR R/z.txt:user.s"},
        {&dirstructure::DirectoryListPaths::trash,
         [](DirectoryFixture& f) {
             WriteFile(f.drive + "/new.txt", "made then trashed");
             f.toTrash("new.txt");
         },
         "FN R/new.txt"},
    };
    const Loss losses[] = {Loss::Missing, Loss::MissingWithoutCopy, Loss::MissingCopyUnproved,
                           Loss::Damaged, Loss::CutToNothing,       Loss::CopyCutToHalf};
    for (const List& row : lists) {
        DirectoryFixture f(GetParam());
        const dirstructure::DirectoryListPaths paths = f.lists();
        const std::string list = paths.*row.path;
        SCOPED_TRACE(list);
        if (!SetStream(f.drive + "/z.txt", "user.s"))
            GTEST_SKIP() << "no user extended attributes here";
        f.toTrash("a.txt");
        f.create();
        // The copies the commit of a creation writes with the lists.
        const store::BackupCopySettings copies = store::ReadBackupCopySettings(f.settings);
        for (const std::string& stored : {paths.files, paths.folders, paths.streams, paths.trash})
            platform::CopyFileAtomically(stored, *store::BackupCopyName(stored, copies));
        const std::string copy = *store::BackupCopyName(list, copies);
        const std::string databaseCopy = *store::BackupCopyName(paths.files, copies);
        const std::string listBytes = testsupport::ReadFile(list);
        const std::string copyBytes = testsupport::ReadFile(copy);
        const std::string databaseCopyBytes = testsupport::ReadFile(databaseCopy);

        const auto lose = [&](Loss loss) {
            WriteFile(list, listBytes);
            WriteFile(copy, copyBytes);
            WriteFile(databaseCopy, databaseCopyBytes);
            // Cut where a block ends, so that what is left still decrypts.
            if (loss == Loss::CopyCutToHalf)
                WriteFile(copy, copyBytes.substr(0, copyBytes.size() / 32 * 16));
            else if (loss == Loss::Damaged)
                crypto::EncryptFromMemory(list, "relative/folder\r\n", f.key, crypto::IndexIv());
            else if (loss == Loss::CutToNothing)
                WriteFile(list, "");
            else
                std::filesystem::remove(list);
            if (loss == Loss::MissingWithoutCopy)
                std::filesystem::remove(copy);
            if (loss == Loss::MissingCopyUnproved)
                testsupport::Installation::Tamper(databaseCopy);
        };
        const auto copyCompared = [](Loss loss) {
            return loss == Loss::Missing || loss == Loss::Damaged || loss == Loss::CutToNothing;
        };
        const auto compared = [&copyCompared](Loss loss) {
            return copyCompared(loss) || loss == Loss::CopyCutToHalf;
        };
        for (const Loss loss : losses) {
            SCOPED_TRACE(static_cast<int>(loss));
            lose(loss);
            const bool damaged = loss == Loss::Damaged || loss == Loss::CutToNothing;
            std::string told =
                damaged ? ui::DamagedFileText(list) : crypto::MissingFileMessage("CCDN", list);
            if (copyCompared(loss))
                told += "\n\nIts backup copy " + copy + " is compared in its place.";
            if (loss == Loss::CopyCutToHalf)
                told = ui::DamagedFileText(copy);
            EXPECT_EQ(f.check().changes, Lines{});
            EXPECT_EQ(f.prompter.texts(), Lines{told});
            f.prompter.clear();
        }
        row.change(f);
        for (const Loss loss : losses) {
            SCOPED_TRACE(static_cast<int>(loss));
            lose(loss);
            EXPECT_EQ(f.check().changes, compared(loss) ? Lines{row.changed} : Lines{});
        }
        WriteFile(list, listBytes);
        EXPECT_EQ(f.check().changes, Lines{row.changed}) << "the list itself shows it too";
    }
}

// A list and its backup copy both put back from an earlier commit read as lists, and agree: they
// are taken for what the database's commit wrote only where the seal beside the database, written
// in that commit, names their bytes. Otherwise the list is named as damaged and nothing is compared
// with it, so the changes between the two commits are never reported as changes of the machine. The
// seal file put back with them no longer holds for the database, and is named, and so is a spoilt
// copy of a seal that holds. A database whose seal is gone is checked as it always was only until
// the installation is brought up (lists written before they were sealed); after that the seal is
// named as missing and nothing is compared with the lists.
TEST_P(DirectoryMutations, ListsPutBackFromAnEarlierCommitAreNamedAndNeverCompared) {
    DirectoryFixture f(GetParam());
    f.setConfig(session::Setting::BackupEachDatabase, "1");
    if (!SetStream(f.drive + "/z.txt", "user.s"))
        GTEST_SKIP() << "no user extended attributes here";
    f.create();
    f.commitSealed();
    const dirstructure::DirectoryListPaths paths = f.lists();
    const store::BackupCopySettings copies = store::ReadBackupCopySettings(f.settings);
    const std::string seal = store::CompanionSealPath(paths.files);
    std::map<std::string, std::string> earlier; // each list, its copy and the seal, with its copy
    for (const std::string& stored : {paths.folders, paths.streams, paths.trash, seal}) {
        const std::string copy = *store::BackupCopyName(stored, copies);
        earlier[stored] = testsupport::ReadFile(stored);
        earlier[copy] = testsupport::ReadFile(copy);
        ASSERT_EQ(earlier[copy], earlier[stored]) << "the commit wrote the copy with it";
    }
    // Each list of the second commit differs from the first's, and so does the file list: the
    // seal ties the lists to the database's bytes, and a database the same byte for byte is
    // indistinguishable from the earlier one.
    WriteFile(f.drive + "/added.txt", "new");
    std::filesystem::remove(f.drive + "/dir2");
    ASSERT_EQ(::lremovexattr((f.drive + "/z.txt").c_str(), "user.s"), 0);
    WriteFile(f.drive + "/new.txt", "made then trashed");
    f.toTrash("new.txt");
    f.commitSealed();
    ASSERT_EQ(f.check().changes, Lines{});
    ASSERT_EQ(f.prompter.texts(), Lines{});
    const std::map<std::string, std::string> later = [&] {
        std::map<std::string, std::string> bytes;
        for (const auto& [path, old] : earlier)
            bytes[path] = testsupport::ReadFile(path);
        return bytes;
    }();
    const auto putBack = [&](const std::vector<std::string>& stored) {
        for (const auto& [path, bytes] : later)
            WriteFile(path, bytes);
        for (const std::string& path : stored) {
            WriteFile(path, earlier.at(path));
            WriteFile(*store::BackupCopyName(path, copies), earlier.at(path));
        }
    };
    for (const std::string& list : {paths.folders, paths.streams, paths.trash}) {
        SCOPED_TRACE(list);
        ASSERT_NE(earlier.at(list), later.at(list));
        putBack({list});
        EXPECT_EQ(f.check().changes, Lines{});
        EXPECT_EQ(f.prompter.texts(), Lines{ui::DamagedFileText(list)});
        f.prompter.clear();
    }
    {
        SCOPED_TRACE("a spoilt copy of the seal");
        putBack({});
        const std::string sealCopy = *store::BackupCopyName(seal, copies);
        testsupport::Installation::Tamper(sealCopy);
        EXPECT_EQ(f.check().changes, Lines{});
        EXPECT_EQ(f.prompter.texts(), Lines{ui::DamagedFileText(sealCopy)});
        f.prompter.clear();
    }
    SCOPED_TRACE("every list with the seal");
    putBack({paths.folders, paths.streams, paths.trash, seal});
    EXPECT_EQ(f.check().changes, Lines{});
    EXPECT_EQ(f.prompter.texts(), Lines{ui::DamagedFileText(seal)});
    f.prompter.clear();

    SCOPED_TRACE("no seal before the bring-up");
    std::filesystem::remove(seal);
    std::filesystem::remove(*store::BackupCopyName(seal, copies));
    EXPECT_EQ(f.check().changes, (Lines{"DR R/dir2", "AR R/z.txt:user.s", "FN R/new.txt"}));
    EXPECT_EQ(f.prompter.texts(), Lines{});

    SCOPED_TRACE("no seal after it");
    {
        crypto::PreparedCommit commit(f.backupFolder);
        crypto::MarkBroughtUp({f.backupFolder, f.scheduleFolder, f.installFolder}, commit);
        commit.commit();
    }
    EXPECT_EQ(f.check().changes, Lines{});
    EXPECT_EQ(f.prompter.texts(),
              Lines{crypto::MissingFileMessage(crypto::kComponentDecryptFile.referenceCode, seal)});
}

INSTANTIATE_TEST_SUITE_P(Frames, DirectoryMutations,
                         ::testing::Values(Frame::Comparison, Frame::Component),
                         [](const ::testing::TestParamInfo<Frame>& info) {
                             return info.param == Frame::Component ? "Component" : "Comparison";
                         });

// The standalone check's frame runs the comparison into the "DirChk" report, one line a change,
// and the window follows the walk: the drive, the files examined, the counts, the phases, and
// "Complete." once the report is stored.
TEST(DirectoryComparison, TheStandaloneCheckStoresTheReportAndShowsTheWalk) {
    DirectoryFixture f;
    f.create();
    WriteFile(f.drive + "/d/new\r\n%\x7f", "escaped");
    std::filesystem::remove(f.drive + "/dir2");

    ChosenDatabase windows(f.db);
    dirstructure::DirectoryCheckShow show;
    dirstructure::DirectoryComparison comparison(f.context, f.settings, f.mounts, f.bin,
                                                 {.watcher = &show});
    frames::KindComparisonRun<DirectoryChangeRecord> run(
        comparison, dirstructure::DirectoryReportFormat(), &show);
    int shown = 0;
    EXPECT_EQ(testsupport::RunStandaloneCheckOf(session::Kind::DirectoryStructure, f.context,
                                                f.settings, windows, run,
                                                dirstructure::kCheckWindowCompletion,
                                                ui::progress_ids::kScanFile, [&shown] { ++shown; }),
              frames::CheckEnd::ReportShown);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(windows.entries, 7);
    const std::string report =
        session::KindReport(session::Kind::DirectoryStructure, f.installFolder + "DirChk084261495k")
            .read(f.context)
            .text;
    EXPECT_EQ(report, f.drive +
                          "/d/new%0D%0A%25%7F\x7f"
                          "A\x7f\r\n" +
                          f.drive +
                          "/dir2\x7f"
                          "DR\x7f\r\n");
    namespace ids = ui::progress_ids;
    const auto& shownTexts = windows.window.textHistory();
    EXPECT_EQ(shownTexts.at(ids::kFilesAdded), (Lines{"1", "1"}));
    EXPECT_EQ(windows.window.text(ids::kFoldersRemoved), "1");
    EXPECT_EQ(windows.window.text(ids::kFilesRemoved), "0");
    EXPECT_EQ(shownTexts.at(ids::kScanDrive), (Lines{f.drive, "All", "Complete."}));
    EXPECT_EQ(shownTexts.at(ids::kScanStatus),
              (Lines{"Checking For Alternate Data Stream Differences...",
                     "Checking For Files Created Then Moved To Recycle Bin Between Database "
                     "Checks...",
                     "", ""}));
    // Paced, but whole before the passes.
    const Lines& examined = shownTexts.at(ids::kScanTotal);
    ASSERT_GE(examined.size(), 3u);
    EXPECT_EQ(examined.front(), "1");
    EXPECT_EQ(examined.end()[-2], "8");
    EXPECT_EQ(examined.back(), "Complete.");
    EXPECT_EQ(windows.window.text(ids::kScanFile), "Complete.");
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
    EXPECT_EQ(dirstructure::ReadFolderList("/a\r\n/b\r\n", "/db/d"), (Lines{"/a", "/b"}));
    // Every line is written with its CR LF.
    for (const std::string_view cut : {"/a\r\n/b\n", "/a\r\n/b", "/a\r\n/b\r"})
        EXPECT_THROW(dirstructure::ReadFolderList(cut, "/db/d"), ui::DamagedFile) << cut;
    // A folder or a stream is listed once, or it would be reported removed twice; one path may
    // be trashed twice.
    EXPECT_THROW(dirstructure::ReadFolderList("/a\r\n/b\r\n/a\r\n", "/db/d"), ui::DamagedFile);
    EXPECT_THROW(dirstructure::ReadStreamList("/a\x7fuser.x\r\n/a\x7fuser.x\r\n", "/db/a"),
                 ui::DamagedFile);
    EXPECT_EQ(dirstructure::ReadStreamList("/a\x7fuser.x\r\n/a\x7fuser.y\r\n", "/db/a").size(), 2u);
    EXPECT_EQ(dirstructure::ReadTrashList("/a\r\n/a\r\n", "/db/Bn"), (Lines{"/a", "/a"}));
}

namespace {

// Logged passes over the fixture's database in the frame every kind's pass shares: a window pass
// in a recording window, or a background pass reporting to a recording tray.
struct LoggedFixture : DirectoryFixture {
    testsupport::RecordingSoundPlayer sound;
    testsupport::RecordingPassTray tray;
    testsupport::RecordingProgress window;
    testsupport::RecordingLogMailer mailer;
    std::function<bool()> sessionEnding = [] { return false; };

    // Returns the session log; empty when the pass made no entry.
    std::string pass(bool background) {
        std::function<std::unique_ptr<ui::Progress>(const std::string&)> open;
        if (!background)
            open = [this](const std::string&) {
                return std::unique_ptr<ui::Progress>(
                    std::make_unique<testsupport::RecordingProgressRef>(window));
            };
        schedule::WindowPassShow show({.openWindow = open,
                                       .itemId = ui::progress_ids::kScanFile,
                                       .tray = background ? &tray : nullptr,
                                       .sound = sound,
                                       .changeSound = ui::ChangeSoundFor(0, ""),
                                       .sessionEnding = sessionEnding});
        dirstructure::DirectoryCheckShow watcher;
        dirstructure::DirectoryComparison comparison(context, settings, mounts, bin,
                                                     {.watcher = &watcher});
        schedule::ComparisonPass<dirstructure::DirectoryChangeRecord> kind(
            session::Kind::DirectoryStructure, comparison, dirstructure::DirectoryLogFormat(), show,
            &watcher);
        schedule::SchedulingState scheduling;
        testsupport::RunScheduledPass(*this, db, kind, 1767225598, mailer, scheduling,
                                      background ? &tray : nullptr);
        return testsupport::SessionLog(*this, crypto::MissingInput::Silent);
    }

    int trayCalls(const std::string& call) const {
        return static_cast<int>(std::count(tray.calls.begin(), tray.calls.end(), call));
    }
};

const std::string kEmailOff = "Email notification turned off.\r\n";

} // namespace

// Both passes log the same changes, one line each after an empty line, and the ten totals after
// them; the window shows the counts as they rise, the change sound plays once and the background
// pass raises the tray's alert.
TEST(DirectoryComparison, TheScheduledPassesLogEachChangeAndTheTotals) {
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background);
        LoggedFixture f;
        f.create();
        std::filesystem::remove(f.drive + "/z.txt");
        MakeDirs(f.drive + "/dir");
        const std::string log = f.pass(background);
        const std::string expected =
            "\r\n\r\nFile removed:   " + f.drive + "/z.txt\r\nDirectory added:   " + f.drive +
            "/dir\r\n\r\n0 Files Added.\r\n1 Files Removed.\r\n0 Files moved to Recycle Bin.\r\n"
            "0 Files created then moved to Recycle Bin between database checks.\r\n"
            "1 Directories Added.\r\n0 Directories Removed.\r\n0 Directories moved to Recycle "
            "Bin.\r\n0 Directories created then moved to Recycle Bin between database checks.\r\n"
            "0 Alternate Data Streams added.\r\n0 Alternate Data Streams removed.\r\n\r\n" +
            kEmailOff;
        EXPECT_NE(log.find(" checked.\r\n" + expected), std::string::npos) << log;
        EXPECT_EQ(f.prompter.texts(), Lines{});
        EXPECT_EQ(f.sound.played.size(), 1u);
        if (background) {
            EXPECT_GE(f.trayCalls("change"), 1);
            EXPECT_EQ(f.window.textHistory().size(), 0u) << "no window";
        } else {
            EXPECT_EQ(f.window.text(ui::progress_ids::kFilesRemoved), "1");
            EXPECT_EQ(f.window.text(ui::progress_ids::kFoldersAdded), "1");
            EXPECT_EQ(f.window.text(ui::progress_ids::kFilesAdded), "0");
            // The drive walked, then "All" for the passes after the walk, each named.
            EXPECT_EQ(f.window.textHistory().at(ui::progress_ids::kScanDrive),
                      (Lines{f.drive, "All"}));
            EXPECT_EQ(f.window.text(ui::progress_ids::kScanTotal), "6");
            EXPECT_EQ(f.window.textHistory().at(ui::progress_ids::kScanStatus),
                      (Lines{"Checking For Alternate Data Stream Differences...",
                             "Checking For Files Created Then Moved To Recycle Bin Between "
                             "Database Checks...",
                             ""}));
            EXPECT_TRUE(f.window.finished());
            EXPECT_EQ(f.window.position(), ui::kProgressUpper);
        }
    }
}

// A scheduled pass has its lists opened by the open step as every check has: a missing folder
// list is named, and its proved copy compared in its place; without a copy nothing is compared
// with it.
TEST(DirectoryComparison, AScheduledPassComparesAMissingListsProvedCopyInItsPlace) {
    for (const bool copyKept : {true, false}) {
        SCOPED_TRACE(copyKept);
        LoggedFixture f;
        f.create();
        const store::BackupCopySettings copies = store::ReadBackupCopySettings(f.settings);
        const dirstructure::DirectoryListPaths paths = f.lists();
        for (const std::string& stored : {paths.files, paths.folders})
            platform::CopyFileAtomically(stored, *store::BackupCopyName(stored, copies));
        const std::string copy = *store::BackupCopyName(paths.folders, copies);
        std::filesystem::remove(paths.folders);
        if (!copyKept)
            std::filesystem::remove(copy);
        std::filesystem::remove(f.drive + "/dir2");

        const std::string log = f.pass(false);
        std::string told = crypto::MissingFileMessage("CCDN", paths.folders);
        if (copyKept)
            told += "\n\nIts backup copy " + copy + " is compared in its place.";
        EXPECT_EQ(f.prompter.texts(), Lines{told});
        EXPECT_EQ(log.find("Directory removed:   " + f.drive + "/dir2\r\n") != std::string::npos,
                  copyKept)
            << log;
    }
}

// A file or folder whose streams cannot be listed is logged as not checked, and its stored streams
// are not taken for removed; the streams of the others are still compared.
TEST(DirectoryComparison, StreamsThatCannotBeListedAreNotCheckedNeverRemoved) {
    for (const std::string owner : {"a.txt", "d"}) {
        SCOPED_TRACE(owner);
        LoggedFixture f;
        const std::string path = f.drive + "/" + owner;
        if (!SetStream(path, "user.s"))
            GTEST_SKIP() << "no user extended attributes here";
        ASSERT_TRUE(SetStream(f.drive + "/z.txt", "user.k"));
        f.create();
        ASSERT_EQ(::lremovexattr((f.drive + "/z.txt").c_str(), "user.k"), 0);

        const testsupport::FailingStreamList unlistable(path);
        const std::string log = f.pass(false);
        EXPECT_NE(log.find(" checked.\r\n\r\nCouldn't check " + path +
                           "\r\nReason: Generic.\r\n\r\n"
                           "Alternate Data Stream removed:   " +
                           f.drive + "/z.txt:user.k\r\n\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("\r\n1 Alternate Data Streams removed.\r\n"), std::string::npos) << log;
    }
}

// The tray's meter is measured in the stored files and steps once for each file the walk meets;
// fed to the tray's bar, the steps fill whole slots and no slot passes full. A database of no
// files is an empty file, which the frame passes over without an entry.
TEST(DirectoryComparison, TheBackgroundPassStepsTheTrayOncePerFile) {
    struct Row {
        int files;
        std::array<int, 7> slots; // slot 0 .. 6 once the pass is over
    };
    const Row rows[] = {{960, {0, 16, 16, 16, 16, 16, 16}},
                        {96, {0, 16, 16, 16, 16, 16, 16}},
                        {30, {0, 16, 16, 16, 16, 16, 16}},
                        {5, {0, 0, 16, 16, 16, 16, 16}},
                        {0, {0, 0, 0, 0, 0, 0, 0}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.files);
        LoggedFixture f;
        const std::string drive = f.file("many");
        MakeDirs(drive + "/sub");
        for (int i = 0; i < row.files; ++i)
            WriteFile(drive + "/sub/f" + std::to_string(i), "");
        f.mounts = testsupport::FixtureMounts({drive});
        f.create();
        const std::string log = f.pass(true);

        const std::string started = "started " + std::to_string(row.files);
        if (row.files == 0) {
            EXPECT_EQ(f.tray.calls, (Lines{started, "ended early"}));
            EXPECT_EQ(log, "");
        } else {
            ASSERT_FALSE(f.tray.calls.empty());
            EXPECT_EQ(f.tray.calls.front(), started);
            EXPECT_EQ(f.tray.calls.back(), "ended finished");
            EXPECT_NE(log.find("0 Files Added."), std::string::npos) << log;
        }
        EXPECT_EQ(f.trayCalls("step"), row.files);
        EXPECT_EQ(f.trayCalls("change"), 0) << "nothing changed, no alert";
        EXPECT_TRUE(f.sound.played.empty());

        schedule::TrayProgressBar bar(row.files);
        std::array<int, 7> slots{};
        for (int i = 0; i < f.trayCalls("step"); ++i)
            bar.step([&slots](int slot, int level) {
                EXPECT_GE(level, 0);
                EXPECT_LE(level, 16);
                slots[static_cast<size_t>(slot)] = level;
            });
        EXPECT_EQ(slots, row.slots);
    }
}

// Cancel in the window leaves the frame's mark and no change line, so no change counts for the
// mail; the end of the session keeps the lines found so far, without totals.
TEST(DirectoryComparison, CancelLeavesNoChangeLinesTheSessionEndKeepsThem) {
    for (const bool sessionEnd : {false, true}) {
        SCOPED_TRACE(sessionEnd);
        LoggedFixture f;
        f.setConfig(session::Setting::EmailNotification, "1");
        f.setConfig(session::Setting::EmailOnlyOnChange, "1");
        f.create();
        std::filesystem::remove(f.drive + "/a.txt");
        // Stopped once the removal is counted, before the walk is over.
        if (sessionEnd)
            f.sessionEnding = [&f] { return f.trayCalls("change") > 0; };
        else
            f.window.onPump = [&f] {
                if (f.window.text(ui::progress_ids::kFilesRemoved) == "1")
                    f.window.pressCancel();
            };
        const std::string log = f.pass(sessionEnd);
        const std::string found = "\r\n\r\nFile removed:   " + f.drive + "/a.txt\r\n";
        const std::string mark = "[ CANCELLED MID CHECK ]\r\n\r\nEmail notification enabled";
        EXPECT_NE(log.find(" checked.\r\n" + (sessionEnd ? found : "\r\n") + mark),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Files Added."), std::string::npos) << log;
        EXPECT_NE(log.find(sessionEnd ? "No Email sent: the session ended"
                                      : "Email notification enabled only for modifications."),
                  std::string::npos)
            << log;
        EXPECT_TRUE(f.mailer.mails.empty());
    }
}

namespace {

// The whole installation is one drive, so the walk meets the database's own files and the index.
struct CreationFixture : DirectoryFixture {
    const std::string made = databasePath("made");
    const std::string other = databasePath("other");
    testsupport::RecordingProgress window;

    CreationFixture() {
        mounts = testsupport::FixtureMounts({root});
        setConfig(session::Setting::BackupEachDatabase, "1");
        for (const char* name : {"other", "made"}) {
            const database::NewDatabaseOutcome outcome = database::CreateDatabasePass(
                {databaseFolder, name, session::Kind::DirectoryStructure}, openDatabase(), context,
                settings);
            EXPECT_TRUE(outcome.created) << name;
        }
    }

    dirstructure::CreationResult run() {
        return dirstructure::CreateDirectoryStructureDatabase(
            made, {context, settings, mounts, bin, window});
    }

    // The files of the made database, its copies included.
    Lines madeFiles() const { return filesContaining("/made"); }
};

} // namespace

// The lists hold what the walk saw, the database's own files and copies among them, so a check
// right after reports nothing; the record is re-sealed from the file in place.
TEST(DirectoryCreation, ACheckRightAfterCreationReportsNothing) {
    CreationFixture f;
    f.toTrash("a.txt");
    SetStream(f.drive + "/z.txt", "user.origin"); // counted where the file system keeps it
    ASSERT_EQ(f.run(), dirstructure::CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    EXPECT_TRUE(f.sealHolds(f.made));
    namespace ids = ui::progress_ids;
    EXPECT_EQ(f.window.text(ids::kScanFile), "Complete.");
    EXPECT_EQ(f.window.text(ids::kScanTotal), "Complete.");
    EXPECT_EQ(f.window.textHistory().at(ids::kScanDrive), (Lines{f.root, "All", "Complete."}));

    const crypto::StoreCall call = crypto::CallFor(crypto::kComponentDecryptFile, &f.prompter);
    const std::string files = f.databaseText(f.made);
    // The counts are shown now and then during the walk, and in full once it has ended.
    const Lines totals = f.window.textHistory().at(ui::progress_ids::kScanTotal);
    ASSERT_GE(totals.size(), 2u);
    EXPECT_EQ(totals[totals.size() - 2], std::to_string(platform::SplitLines(files).size()));
    std::vector<std::string> own = {f.made, f.made + "d", f.made + "a", f.made + "Bn",
                                    f.drive + "/z.txt"};
    for (const char* stored : {"", "d", "a", "Bn"}) {
        const std::optional<std::string> copy =
            store::BackupCopyName(f.made + stored, store::ReadBackupCopySettings(f.settings));
        ASSERT_TRUE(copy && std::filesystem::exists(*copy)) << stored;
        own.push_back(*copy);
    }
    for (const std::string& path : own)
        EXPECT_NE(files.find(dirstructure::FileListLine(path)), std::string::npos) << path;
    const std::string folders =
        crypto::DecryptToMemory(f.made + "d", f.key, crypto::IndexIv(), call).text;
    const Lines folderList = dirstructure::ReadFolderList(folders, f.made + "d");
    EXPECT_NE(std::find(folderList.begin(), folderList.end(), f.drive + "/d"), folderList.end());
    // The count of streams stays, whole, however the window was paced.
    const std::string streams =
        crypto::DecryptToMemory(f.made + "a", f.key, crypto::IndexIv(), call).text;
    EXPECT_EQ(f.window.text(ids::kStreamsAdded),
              std::to_string(testsupport::Lines(streams).size()));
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

namespace {

// A complete system whose own record the creation has written, its directory-structure component
// created in the section of a complete-system window, and a standalone database of the same drive
// beside it to compare with.
struct ComponentFixture : DirectoryFixture {
    testsupport::RecordingProgress section;
    session::ComponentCancelState cancel;
    const std::string standalone = databasePath("alone");

    ComponentFixture() : DirectoryFixture(Frame::Component) {
        setConfig(session::Setting::BackupEachDatabase, "1");
        setConfig(session::Setting::BackupCharacter, "~");
        setConfig(session::Setting::BackupBesideDatabase, "1");
        WriteFile(completeSystem, "");
        appendIndexLine(Installation::Record(completeSystem + "*1", "9"));
    }

    dirstructure::CreationResult create(int64_t preScanFiles = 0) {
        return dirstructure::CreateCompleteDirectoryComponent({.completeSystemPath = completeSystem,
                                                               .progress = section,
                                                               .cancel = cancel,
                                                               .preScanFiles = preScanFiles},
                                                              {context, settings, mounts, bin});
    }

    // The complete system created by its driver, this component real and the others standing in;
    // the component's own outcome in created.
    testsupport::DriverRun createThroughDriver(dirstructure::CreationResult& created) {
        return testsupport::CreateThroughDriver(
            *this, completeSystem, session::Kind::DirectoryStructure,
            [&](const session::ComponentContext& run) {
                created = dirstructure::CreateCompleteDirectoryComponent(
                    run, {context, settings, mounts, bin});
            },
            section);
    }

    std::optional<std::string> copyOf(const std::string& path) {
        return store::BackupCopyName(path, store::ReadBackupCopySettings(settings));
    }
};

const std::vector<std::string> kComponentSuffixes = {"D", "Dd", "a", "Bn", "DLs"};

} // namespace

// The component's four files hold the lines a standalone database of the same drive holds: its
// file under its own vector with its own sealed record after the complete system's, the lists
// beside the complete system under the index vector, each with its backup copy; a check right
// after finds nothing, and deleting the complete system takes every one of them.
TEST(DirectoryComponent, CreatedListsAreThoseOfAStandaloneDatabase) {
    ComponentFixture f;
    SetStream(f.drive + "/a.txt", "user.kept"); // where the file system has them
    f.toTrash("z.txt");
    database::CreateDatabasePass({f.databaseFolder, "alone", session::Kind::DirectoryStructure},
                                 f.openDatabase(), f.context, f.settings);
    testsupport::RecordingProgress window;
    ASSERT_EQ(dirstructure::CreateDirectoryStructureDatabase(
                  f.standalone, {f.context, f.settings, f.mounts, f.bin, window}),
              dirstructure::CreationResult::Created);

    // The complete system's record is the last, as its creation leaves it for its components.
    const std::string own = testsupport::Installation::Record(f.completeSystem + "*1", "9");
    std::string index = f.indexText();
    index.erase(index.find(own), own.size());
    f.writeIndex(index + own);
    ASSERT_EQ(f.create(4), dirstructure::CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    EXPECT_FALSE(f.cancel.creationCancelled);
    EXPECT_FALSE(f.section.finished()) << "the window stays for the next component";

    const std::string sys = f.completeSystem;
    EXPECT_EQ(f.databaseText(sys + "D"), f.databaseText(f.standalone));
    EXPECT_NE(f.databaseText(sys + "D").find(f.drive + "/a.txt\r\n"), std::string::npos);
    const crypto::StoreCall call = crypto::CallFor(crypto::kComponentDecryptFile, &f.prompter);
    const auto list = [&](const std::string& path) {
        return crypto::DecryptToMemory(path, f.key, crypto::IndexIv(), call).text;
    };
    for (const auto& [component, alone] :
         std::vector<std::pair<std::string, std::string>>{{"Dd", "d"}, {"a", "a"}, {"Bn", "Bn"}})
        EXPECT_EQ(list(sys + component), list(f.standalone + alone)) << component;
    EXPECT_EQ(dirstructure::ReadTrashList(list(sys + "Bn"), sys + "Bn"), Lines{f.drive + "/z.txt"});

    const auto record = crypto::FindDatabaseIndexRecord(f.indexText(), sys + "D");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, "D");
    EXPECT_TRUE(f.sealHolds(sys + "D"));
    EXPECT_EQ(database::FindDatabaseParts(f.indexText(), sys).records.size(), 2u)
        << "the component's record follows the complete system's";
    for (const std::string& suffix : kComponentSuffixes) {
        const std::optional<std::string> copy = f.copyOf(sys + suffix);
        ASSERT_TRUE(copy);
        EXPECT_EQ(testsupport::ReadFile(*copy), testsupport::ReadFile(sys + suffix)) << suffix;
    }

    namespace ids = ui::progress_ids;
    for (const int field : {ids::kScanDrive, ids::kScanFile, ids::kScanTotal, ids::kStreamsAdded})
        EXPECT_EQ(f.section.text(field), "Complete.") << field;
    EXPECT_EQ(f.section.statusIconAt(ids::kDirectoryMark), ui::Progress::StatusIcon::Complete);
    const std::vector<int64_t>& bar = f.section.barPositions().at(ids::kDirectoryCreationBar);
    EXPECT_GT(bar.size(), 1u) << "the bar moves during the walk";
    EXPECT_EQ(bar.back(), ui::kProgressUpper);

    EXPECT_EQ(f.check().changes, Lines{});

    f.prompter.queue(ui::Answer::Yes);
    EXPECT_EQ(
        database::DeleteDatabase(sys, database::DeleteRoute::Dialog, f.context, f.settings, {}),
        database::DeleteResult::Deleted);
    for (const std::string& suffix : kComponentSuffixes) {
        EXPECT_FALSE(std::filesystem::exists(sys + suffix)) << suffix;
        EXPECT_FALSE(std::filesystem::exists(*f.copyOf(sys + suffix))) << suffix;
    }
    EXPECT_TRUE(std::filesystem::exists(f.standalone + "a"));
}

// Without a pre-scan count the bar stands still until the component is done.
TEST(DirectoryComponent, WithoutAPreScanCountTheBarOnlyFillsAtTheEnd) {
    ComponentFixture f;
    ASSERT_EQ(f.create(0), dirstructure::CreationResult::Created);
    EXPECT_EQ(f.section.barPositions().at(ui::progress_ids::kDirectoryCreationBar),
              std::vector<int64_t>{ui::kProgressUpper});
}

// Cancel during the walk stops the run, and its driver removes exactly the complete system's parts
// (its own copy, left empty by someone, taken as the creation's) and records; a file that only
// looks like a backup copy, and another database, stay.
TEST(DirectoryComponent, CancelledCreationRemovesExactlyTheCompleteSystemsParts) {
    ComponentFixture f;
    const std::string sys = f.completeSystem;
    WriteFile(*f.copyOf(sys), "");
    WriteFile(sys + "~", "not a copy by the rule"); // the backup character simply appended
    const std::string other = sys + "2";
    WriteFile(other, "");
    f.appendIndexLine(testsupport::Installation::Record(other, "D"));
    f.section.cancelAfterPumps(3);

    dirstructure::CreationResult created = dirstructure::CreationResult::Created;
    const testsupport::DriverRun driver = f.createThroughDriver(created);
    EXPECT_EQ(created, dirstructure::CreationResult::Cancelled);
    EXPECT_EQ(driver.result, dirstructure::CreationResult::Cancelled);
    EXPECT_TRUE(driver.componentStopped);
    EXPECT_TRUE(f.section.finished());
    EXPECT_EQ(f.indexText(), testsupport::Installation::Record(other, "D"));
    for (const std::string& suffix : {std::string(), std::string("D"), std::string("Dd"),
                                      std::string("a"), std::string("Bn"), std::string("DLs")}) {
        EXPECT_FALSE(std::filesystem::exists(sys + suffix)) << suffix;
        EXPECT_FALSE(std::filesystem::exists(*f.copyOf(sys + suffix))) << suffix;
    }
    EXPECT_EQ(testsupport::ReadFile(sys + "~"), "not a copy by the rule");
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(f.prompter.texts(), Lines{});
}

// A component that fails its seal goes through the fall-back: a proved copy is restored and
// checked; a declined copy ends only this component; a copy that is not what was sealed ends the
// whole run. Cancel in the section ends the run too. Nothing is stored but by a whole check.
TEST(DirectoryComponent, TheCheckTrustsOnlyAProvedComponentAndStopsTheRunWhereItMust) {
    struct Case {
        const char* what;
        bool tamperCopy;
        ui::Answer answer;
        int cancelAfterPumps;
        bool checked;
        bool runStops;
    };
    const Case cases[] = {
        {"copy proved and restored", false, ui::Answer::Yes, -1, true, false},
        {"copy declined", false, ui::Answer::No, -1, false, false},
        {"copy changed too", true, ui::Answer::Yes, -1, false, true},
        {"Cancel in the section", false, ui::Answer::Yes, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComponentFixture f;
        ASSERT_EQ(f.create(), dirstructure::CreationResult::Created);
        std::filesystem::remove(f.drive + "/z.txt");
        const std::string file = f.completeSystem + "D";
        if (c.cancelAfterPumps < 0) {
            testsupport::Installation::Tamper(file);
            if (c.tamperCopy)
                testsupport::Installation::Tamper(*f.copyOf(file));
            f.prompter.queue(c.answer);
        }
        const std::string index = f.indexText();
        testsupport::RecordingProgress section;
        section.cancelAfterPumps(c.cancelAfterPumps);
        session::ComponentCancelState cancel;
        const frames::ComponentOutcome outcome = dirstructure::CheckCompleteDirectoryComponent(
            {f.completeSystem, section, cancel}, {f.context, f.settings, f.mounts, f.bin});
        EXPECT_EQ(outcome.checked, c.checked);
        EXPECT_EQ(cancel.completeCheckCancelled, c.runStops);
        EXPECT_FALSE(section.finished()) << "the window is the driver's";
        if (c.checked) {
            EXPECT_EQ(f.report(), f.drive + "/z.txt\x7fR\x7f\r\n");
            EXPECT_TRUE(f.sealHolds(file));
        } else {
            EXPECT_FALSE(session::KindReport(session::Kind::DirectoryStructure,
                                             f.installFolder + "DirChk084261495k")
                             .exists());
            EXPECT_EQ(section.statusIconAt(ui::progress_ids::kDirectoryMark),
                      ui::Progress::StatusIcon::None);
        }
        if (c.cancelAfterPumps >= 0) {
            EXPECT_EQ(f.indexText(), index) << "no check is recorded";
        }
    }
}
