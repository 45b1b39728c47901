/*
 * Exercises the two steps that come before an add: judging the location that was typed, and the
 * pre-scan that counts what is to be added and decides whether the user may proceed. The location
 * tests pair real folders in a temporary directory with a mount table, and compare the verdict and
 * its messages as whole lists. The pre-scan tests share a fixture whose database, backup folder,
 * tree, prompter and window are passed into each run and inspected afterwards. Free space and file
 * system type are supplied by the tests, so those gates don't depend on the machine's disks.
 */
#include "filecontents/add/AddLocation.h"

#include "filecontents/add/AddPrescan.h"
#include "support/FixtureTree.h"
#include "support/PlainDatabaseStore.h"
#include "support/RecordingProgress.h"
#include "support/RecordingProgressRef.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/TmpfsMount.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filecontents;
using namespace testsupport;

namespace {

// A mount table with the fixture's folders as mount points of each class.
platform::MountTable TableFor(const std::string& root, const std::string& sysfs) {
    // Each line follows the Linux mountinfo layout: mount id, parent id, device number, root
    // within the file system, mount point, options, then after the dash the type, source and super
    // options. The first line mounts "/" as ext4, so paths below none of the other mount points
    // count as ordinary disk.
    const std::string info = "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
                             "2 1 0:50 / " +
                             root +
                             "/net rw - nfs4 srv:/x rw\n"
                             "3 1 11:0 / " +
                             root +
                             "/cd ro - iso9660 /dev/sr0 ro\n"
                             "4 1 0:20 / " +
                             root +
                             "/proc rw - proc proc rw\n"
                             "5 1 8:17 / " +
                             root +
                             "/usb rw - vfat /dev/sdb1 rw\n"
                             "6 1 0:41 / " +
                             root + "/shm rw - tmpfs tmpfs rw\n";
    platform::MountTable table = platform::MountTable::Parse(info);
    // 8:17 must match the device number of the usb line above, because that number is what ties
    // the mount to its removable flag. With the sysfs root set to the temporary folder, the flag
    // comes from this file and not from the devices of the machine running the test.
    WriteFile(sysfs + "/dev/block/8:17/removable", "1\n");
    table.setSysfsRoot(sysfs);
    return table;
}

struct LocationCase {
    std::string typed; // "@" stands for the fixture root
    // Any value from 0 up is handed back as the probe's result in place of touching the disk,
    // which allows errors such as EACCES that are hard to provoke for real, above all when running
    // as root.
    int probeError;    // -1: probe the real folder
    bool usable;
    std::vector<std::string> messages;
    std::string location = {}; // the location the add walks, when it is usable
};

// Replaces every "@", so a message that names the path twice would also work: with root /tmp/t,
// "@/data/" becomes "/tmp/t/data/". The search restarts at the beginning after each replacement,
// so root itself must not contain "@" or the loop would never end.
std::string Expand(std::string text, const std::string& root) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
        text.replace(at, 1, root);
    return text;
}

} // namespace

TEST(AddLocation, ChecksTypedLocations) {
    TempDir dir, sys;
    const std::string root = dir.path();
    MakeDirs(root + "/data");
    MakeDirs(root + "/proc");
    // Has to exist for "@/net/../data" to resolve through it. Nothing called gone is created below
    // it, and cd and usb are not created at all, so the real probe fails for the three gone cases
    // and the class of the mount picks the message.
    MakeDirs(root + "/net");
    MakeDirs(root + "/shm/work");
    WriteFile(root + "/file", "x");
    // Gives "@/data/sub/.." a real folder to climb out of, and "@/link/sub/" one to reach through
    // the symlink.
    MakeDirs(root + "/data/sub");
    MakeSymlink(root + "/data", root + "/link");
    const platform::MountTable table = TableFor(root, sys.path());

    // Refusals with a "Reason:" line quote the text as typed, while the network, disc and media
    // messages show it with a closing slash, as in "@/net/gone/". The ENOMEDIUM case uses a folder
    // on the ext4 root, so there the error alone leads to the media message, whatever the mount
    // is.
    const std::vector<LocationCase> cases = {
        {"*", -1, true, {}, "*"},
        {"@/data", -1, true, {}, "@/data/"},
        {"@/data/", -1, true, {}, "@/data/"},
        // Every spelling of a folder is walked as the one canonical folder.
        {"@//data/./", -1, true, {}, "@/data/"},
        {"@/data/sub/..", -1, true, {}, "@/data/"},
        {"@/net/../data", -1, true, {}, "@/data/"},
        {"@/link", -1, true, {}, "@/data/"},
        {"@/link/sub/", -1, true, {}, "@/data/sub/"},
        {"", -1, false, {}},
        // tmpfs holds real files: a folder on it is a location like any other.
        {"@/shm/work", -1, true, {}, "@/shm/work/"},
        {"@/shm", -1, true, {}, "@/shm/"},
        // Every refusal says why.
        {"data", -1, false, {"data is not a valid location.\nReason: BadPath."}},
        {"@/missing", -1, false, {"@/missing is not a valid location.\nReason: FileNotFound."}},
        {"@/shm/missing",
         -1,
         false,
         {"@/shm/missing is not a valid location.\nReason: FileNotFound."}},
        {"@/file", -1, false, {"@/file is not a valid location.\nReason: BadPath."}},
        {"@/data", EACCES, false, {"@/data is not a valid location.\nReason: AccessDenied."}},
        {"@/proc",
         -1,
         false,
         {"@/proc is not a valid location.\nIt lies on proc, a virtual file system of the kernel, "
          "which holds no files to check."}},
        {"@/net/gone", -1, false, {"@/net/gone/ is an unaccessable network drive."}},
        {"@/cd/gone", -1, false, {"There is no disc in @/cd/gone/"}},
        {"@/usb/gone", -1, false, {"There is no media in @/usb/gone/"}},
        {"@/data", ENOMEDIUM, false, {"There is no media in @/data/"}},
        {"//server/share",
         -1,
         false,
         {"Make sure you are connected to //server/share and that you have access rights."}},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.typed);
        FolderProbe probe = ProbeFolder;
        if (c.probeError >= 0)
            probe = [&](const std::string&) { return c.probeError; };
        const LocationVerdict verdict = CheckLocation(Expand(c.typed, root), table, probe);
        EXPECT_EQ(verdict.usable, c.usable);
        // The location is compared for usable verdicts only; what a refused verdict holds in that
        // field is left open.
        if (c.usable) {
            EXPECT_EQ(verdict.location, Expand(c.location, root));
        }
        std::vector<std::string> texts;
        for (const ui::Message& message : verdict.messages)
            texts.push_back(message.text);
        std::vector<std::string> expected;
        for (const std::string& text : c.messages)
            expected.push_back(Expand(text, root));
        // Comparing whole lists also catches an extra message, a lost one or a changed order, and
        // an accepted location must give none.
        EXPECT_EQ(texts, expected);
    }
}

// The live mount table: a folder on a tmpfs the user names is walked, while every drive still
// leaves the tmpfs out.
TEST(AddLocation, AFolderOnAMountedTmpfsIsALocationButNoDrive) {
    TempDir dir;
    // Declared after dir, so it is destroyed first, while the folder holding its mount point still
    // exists.
    TmpfsMount memory(dir.file("memory"), "size=1m");
    if (!memory.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Comes after the mount, so the folder is created on the tmpfs and not hidden beneath it. The
    // table is loaded later still, or it would not list the new mount.
    MakeDirs(memory.path() + "/work");
    const platform::MountTable table = platform::MountTable::Load();
    const LocationVerdict verdict = CheckLocation(memory.path() + "/work", table);
    EXPECT_TRUE(verdict.usable);
    EXPECT_TRUE(verdict.messages.empty());
    EXPECT_EQ(WalkRoots(verdict.location, table),
              std::vector<std::string>{memory.path() + "/work/"});
    const std::vector<std::string> drives = WalkRoots("*", table);
    EXPECT_EQ(std::count(drives.begin(), drives.end(), memory.path()), 0);
}

namespace {

// A database, its backup folder and a tree to add from.
struct PrescanFixture {
    // Members are initialised in the order they are declared, and the later ones are built from
    // the earlier: root from dir, the paths from root, storage from backupFolder. Reordering them
    // would use strings before they are constructed.
    TempDir dir, sys;
    std::string root = dir.path();
    std::string tree = root + "/tree";
    std::string database = root + "/db/Finance";
    std::string backupFolder = root + "/backup";
    PlainDatabaseStore storage{backupFolder};
    platform::MountTable table = platform::MountTable::Parse("");
    ScriptedPrompter prompter;
    RecordingProgress window;

    PrescanFixture() {
        MakeDirs(backupFolder);
        WriteFile(tree + "/a.txt", "12345");
        WriteFile(tree + "/.hidden", "123");
        WriteFile(tree + "/sub/b.bin", std::string(1536, 'b'));
        MakeFifo(tree + "/sub/pipe");
        // The target is relative to sub, where no a.txt exists, so the link dangles. It can still
        // be counted as a link, but following it would fail.
        MakeSymlink("a.txt", tree + "/sub/link");
        WriteFile(database, "");
        // The number under which the store files its copies for this database; the gate test sizes
        // the file at storePath("7") to match.
        storage.backupNumbers[database] = "7";
    }

    // The context points at this fixture's table, so the fixture must outlive it. An empty free
    // value stands for a free space that could not be found out.
    PrescanContext context(bool backups, std::optional<uint64_t> free) {
        PrescanContext c;
        c.databasePath = database;
        c.backupFolder = backupFolder;
        c.backupFiles = backups;
        c.mounts = &table;
        c.freeSpace = [free](const std::string&) { return free; };
        return c;
    }
};

uint64_t LinkSize(const std::string& path) {
    // lstat measures the link itself, whose size is the length of its target text, 5 bytes for
    // "a.txt". Zero initialisation makes a failed call yield 0.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return static_cast<uint64_t>(st.st_size);
}

} // namespace

TEST(AddPrescan, CountsEveryNonFolderAndShowsListedFiles) {
    PrescanFixture f;
    // An entry line has its fields ended by 0x7F. The literal is cut after each escape because a
    // hex escape swallows every hex digit that follows: "\x7Fd" would be read as one oversized
    // character.
    WriteFile(f.database, f.tree + "/a.txt\x7F"
                                   "d\x7F"
                                   "s\x7F"
                                   "a\x7F"
                                   "1\x7F"
                                   "2\x7F"
                                   "3\x7F"
                                   "4\x7F\r\n");
    int shown = 0;
    const LocationDialog dialog = [&](const LocationChoice& last) -> std::optional<LocationChoice> {
        ++shown;
        if (shown == 1)
            return LocationChoice{"relative", true, false};
        EXPECT_EQ(last.location, "relative"); // the dialog comes back holding what was typed
        return LocationChoice{f.tree, true, true};
    };
    // Free space is given as 0, yet the run proceeds, since backups are off and no copies need
    // room.
    const AddRequest request =
        PrescanAddLocation(dialog, f.context(false, 0), f.storage, f.prompter,
                           [&] { return std::make_unique<RecordingProgressRef>(f.window); });

    EXPECT_FALSE(request.cancelled);
    EXPECT_EQ(request.location, f.tree + "/");
    EXPECT_TRUE(request.notifyNotAddable);
    // .hidden, b.bin, the FIFO and the symlink are to be added; a.txt is listed.
    EXPECT_EQ(request.filesToAdd, 4);
    EXPECT_EQ(request.filesListed, 1);
    // The hidden file gives 3 bytes, b.bin 1536 and the link 5, together 1544. The FIFO adds to
    // the file count but not to the bytes, and the listed a.txt adds to neither.
    EXPECT_EQ(request.bytesToAdd, 3u + 1536u + LinkSize(f.tree + "/sub/link"));
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{"relative is not a valid location.\n"
                                                            "Reason: BadPath.",
                                                            f.tree + "/a.txt previously listed."}));
    EXPECT_EQ(f.window.text(ui::progress_ids::kFileCount), "4");
    EXPECT_TRUE(f.window.proceedEnabled()); // no backups: no gate
    EXPECT_FALSE(platform::TryStat(f.database + ".094313510m").has_value());
}

TEST(AddPrescan, FreeSpaceAndFatGatesHoldProceedBack) {
    struct GateCase {
        std::optional<uint64_t> free;
        bool fat;
        uint64_t bigFile;    // a sparse file of this size to add, when not 0
        uint64_t backupFile; // the Backup File's present size (sparse)
        bool proceeds;
        std::vector<std::string> messages;
        // How the backup folder is spelt: as it is, through a symlinked folder, or past a "..".
        enum class Spelt { AsItIs, ThroughSymlink, PastDotDot } spelt = Spelt::AsItIs;
    };
    using Spelt = GateCase::Spelt;
    // Comes to 1544 bytes, the amount the copies need when no big file is added.
    const uint64_t total = 5 + 3 + 1536; // regular files of the fixture, links and FIFO aside
    // 1 TiB, more than any case needs, so in the rows using it only the FAT limit can hold Proceed
    // back.
    const uint64_t huge = uint64_t(1) << 40;
    // The rows sit on both sides of each gate. For space, 1644 bytes free is enough for 1544 and
    // 100 is not, and an unknown amount is refused like too little. For FAT, a Backup File of
    // kFatAddLimit - 1544 plus the new copies lands exactly on the limit and passes, while one
    // byte more is refused. Without FAT, a file already at the limit is no obstacle.
    for (const GateCase& c : std::vector<GateCase>{
             {total + 100, false, 0, 0, true, {}},
             {std::nullopt, false, 0, 0, false, {kNotEnoughSpaceText}},
             {100, false, 0, 0, false, {kNotEnoughSpaceText}},
             {huge, true, 5000000000ULL, 0, false, {kFatLimitText}},
             // The copies go behind what the Backup File holds: a second add past the limit.
             {huge, true, 0, kFatAddLimit - total + 1, false, {kFatLimitText}},
             {huge, true, 0, kFatAddLimit - total, true, {}},
             {huge, false, 0, kFatAddLimit, true, {}},
             // The file system is the one that holds the folder, however the folder is reached.
             {huge, true, 5000000000ULL, 0, false, {kFatLimitText}, Spelt::ThroughSymlink},
             {huge, true, 5000000000ULL, 0, false, {kFatLimitText}, Spelt::PastDotDot},
         }) {
        // Each case starts from a new tree. The FIFO and the link are removed so that exactly the
        // bytes in total remain; the link's 5 bytes would otherwise upset the row that lands on
        // the limit.
        PrescanFixture f;
        ::unlink((f.tree + "/sub/pipe").c_str());
        ::unlink((f.tree + "/sub/link").c_str());
        // Sparse files take the sizes past the FAT limit without using the disk.
        const auto sparse = [](const std::string& path, uint64_t size) {
            WriteFile(path, "");
            // Extending by truncate writes no data blocks. A failed ASSERT here returns from the
            // lambda only, and the test body carries on.
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
        };
        if (c.bigFile != 0)
            sparse(f.tree + "/big", c.bigFile);
        sparse(f.storage.storePath("7"), c.backupFile);
        if (c.fat)
            f.table = platform::MountTable::Parse("1 0 8:1 / " + f.backupFolder +
                                                  " rw - vfat /dev/sdb1 rw\n");
        PrescanContext context = f.context(true, c.free);
        // Neither spelling begins with the mount point in the table, so comparing path text would
        // miss the vfat mount; the folder has to be resolved first.
        if (c.spelt == Spelt::ThroughSymlink) {
            context.backupFolder = f.root + "/linked";
            MakeSymlink(f.backupFolder, context.backupFolder);
        } else if (c.spelt == Spelt::PastDotDot) {
            context.backupFolder = f.tree + "/../backup";
        }
        const AddRequest request = PrescanAdd({f.tree, false, false}, EveryFile(), context,
                                              f.storage, f.prompter, f.window);
        EXPECT_EQ(request.cancelled, !c.proceeds);
        // Only a run that proceeds takes the files counted on to the add.
        EXPECT_EQ(request.record != nullptr, c.proceeds);
        EXPECT_EQ(f.window.proceedEnabled(), c.proceeds);
        EXPECT_EQ(f.prompter.texts(), c.messages);
    }
}

TEST(AddPrescan, CancelDuringTheWalkOrInTheDialog) {
    PrescanFixture f;
    // Pressed before the run starts, so the walk meets the cancel at its first look, and the
    // pre-scan must return without waiting on the window or handing over a record.
    f.window.pressCancel();
    AddRequest request = PrescanAdd({f.tree, false, false}, EveryFile(), f.context(false, 0),
                                    f.storage, f.prompter, f.window);
    EXPECT_TRUE(request.cancelled);
    EXPECT_FALSE(request.record);
    EXPECT_EQ(f.window.waits(), 0);

    // The window still holds the cancel pressed above, so a cancelled request alone would not
    // prove that the dialog ended the run. The flag shows that the window was never even created.
    bool opened = false;
    request = PrescanAddLocation([](const LocationChoice&) { return std::nullopt; },
                                 f.context(false, 0), f.storage, f.prompter,
                                 [&] {
                                     opened = true;
                                     return std::make_unique<RecordingProgressRef>(f.window);
                                 });
    EXPECT_TRUE(request.cancelled);
    EXPECT_FALSE(opened);
}
