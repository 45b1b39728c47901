#include "platform/RecycleBin.h"

#include "platform/MountTable.h"
#include "platform/WalkedTrashFolders.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::RecycleBin;
using platform::RecycleBinItem;
using platform::RecycleBinItemPath;
using testsupport::MakeDirs;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Info(const std::string& path) {
    return "[Trash Info]\nPath=" + path + "\nDeletionDate=2026-12-01T10:00:00\n";
}

// An item of a trash folder: its .trashinfo and its entry in files/ (a folder when folder).
void Trash(const std::string& trash, const std::string& name, const std::string& info,
           bool folder = false) {
    WriteFile(trash + "/info/" + name + ".trashinfo", info);
    if (folder)
        MakeDirs(trash + "/files/" + name + "/inside");
    else
        WriteFile(trash + "/files/" + name, "gone");
}

std::vector<std::string> Shown(const std::vector<RecycleBinItem>& items) {
    std::vector<std::string> shown;
    for (const RecycleBinItem& item : items)
        shown.push_back(item.path + (item.isFolder ? " DN" : ""));
    return shown;
}

} // namespace

TEST(RecycleBin, ItemPathIsTheDecodedPathInPlainForm) {
    const std::string none = "(none)";
    const struct {
        std::string text;
        std::string topdir;
        std::string expected;
    } cases[] = {
        {Info("/home/u/a%20b.txt"), "", "/home/u/a b.txt"},
        {Info("/home/u/100%25%0A"), "", "/home/u/100%\n"},
        {"[Trash Info]\r\nPath=/crlf\r\n", "", "/crlf"},
        {Info("sub/v.txt"), "/media/disk", "/media/disk/sub/v.txt"},
        {Info("top"), "/", "/top"},
        // Bad escapes, and paths not in plain form or of the wrong kind for the trash.
        {Info("/x/%zz"), "", none},
        {Info("/x/%4"), "", none},
        {Info("/x/%00y"), "", none},
        {Info("/x/../etc/passwd"), "", none},
        {Info("/x//y"), "", none},
        {Info("relative"), "", none},
        {Info("/absolute"), "/media/disk", none},
        {Info("../escape"), "/media/disk", none},
        {Info("a/./b"), "/media/disk", none},
        {Info(""), "", none},
        // Path= only counts in its group, and only once.
        {"[Other]\nPath=/elsewhere\n", "", none},
        {Info("/a") + "Path=/b\n", "", none},
        {"[Other]\nPath=/elsewhere\n" + Info("/a"), "", "/a"},
    };
    for (const auto& c : cases) {
        const auto path = RecycleBinItemPath(c.text, c.topdir);
        EXPECT_EQ(path.value_or(none), c.expected) << c.text;
    }
}

// Items of the home trash and of a drive's trash, in the order of the folders and their info
// names; an item whose .trashinfo is a symlink, whose files/ entry is missing or whose path is bad
// is no item, and neither is one in a trash reached through a symlink.
TEST(RecycleBin, ListsTheItemsTheUserOwns) {
    TempDir dir;
    const platform::UserAccount user{::getuid(), ::getgid(), dir.file("home")};
    const std::string home = user.home + "/.local/share/Trash";
    const std::string drive = dir.file("vol");
    const std::string volume = drive + "/.Trash-" + std::to_string(user.uid);
    Trash(home, "b", Info("/docs/b.txt"));
    Trash(home, "a", Info("/docs/a%20x.txt"));
    Trash(home, "dir", Info("/docs/dir"), true);
    Trash(home, "bad", Info("/docs/%zz"));
    Trash(home, "dots", Info("/docs/../etc/shadow"));
    WriteFile(home + "/info/nofile.trashinfo", Info("/docs/nofile"));
    WriteFile(home + "/files/linked", "x");
    testsupport::MakeSymlink(home + "/info/b.trashinfo", home + "/info/linked.trashinfo");
    WriteFile(home + "/info/stray.txt", Info("/docs/stray"));
    Trash(volume, "v", Info("sub/v.txt"));
    Trash(volume, "abs", Info("/abs"));
    // A trash whose info folder is a symlink is not reached.
    const std::string planted = dir.file("vol2") + "/.Trash-" + std::to_string(user.uid);
    Trash(dir.file("elsewhere"), "p", Info("planted"));
    MakeDirs(planted);
    testsupport::MakeSymlink(dir.file("elsewhere/info"), planted + "/info");
    testsupport::MakeSymlink(dir.file("elsewhere/files"), planted + "/files");

    const RecycleBin bin(user, {drive, dir.file("no-such-drive"), dir.file("vol2")});
    EXPECT_EQ(Shown(bin.items()), (std::vector<std::string>{"/docs/a x.txt", "/docs/b.txt",
                                                            "/docs/dir DN", drive + "/sub/v.txt"}));
}

// Of items and of trash folders, only those of the user count: an item of the user's in a trash
// folder, or a files or info folder, that another user made holds none. CI runs as root, which
// may give files away; elsewhere the case is skipped.
TEST(RecycleBin, ForeignOwnedItemsAreIgnored) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    TempDir dir;
    const platform::UserAccount user{::getuid(), ::getgid(), dir.file("home")};
    const std::string home = user.home + "/.local/share/Trash";
    Trash(home, "mine", Info("/mine"));
    Trash(home, "info-foreign", Info("/info-foreign"));
    Trash(home, "file-foreign", Info("/file-foreign"));
    ASSERT_EQ(::chown((home + "/info/info-foreign.trashinfo").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((home + "/files/file-foreign").c_str(), 65534, 65534), 0);
    const std::string volumeTrash = "/.Trash-" + std::to_string(user.uid);
    std::vector<std::string> drives;
    for (const char* foreign : {"", "/files", "/info"}) {
        drives.push_back(dir.file("vol" + std::to_string(drives.size())));
        Trash(drives.back() + volumeTrash, "planted", Info("planted"));
        ASSERT_EQ(::chown((drives.back() + volumeTrash + foreign).c_str(), 65534, 65534), 0);
    }

    EXPECT_EQ(Shown(RecycleBin(user, drives).items()), std::vector<std::string>{"/mine"});
}

// The trash folders of the invoking user: the home trash and one at the top of every real mount.
TEST(RecycleBin, FoldersOfTheInvokingUser) {
    const platform::MountTable mounts =
        platform::MountTable::Parse("1 0 8:1 / / rw - ext4 /dev/a rw\n"
                                    "2 1 8:2 / /media/disk rw - ext4 /dev/b rw\n"
                                    "3 1 0:3 / /proc rw - proc proc rw\n");
    const auto lookUp = [](uint32_t uid) {
        return std::optional<platform::UserAccount>({uid, uid, "/home/u"});
    };
    const RecycleBin bin = RecycleBin::OfInvokingUser(mounts, lookUp);
    const std::string uid = std::to_string(bin.folders().empty() ? 0 : ::getuid());
    std::vector<std::string> folders;
    for (const platform::TrashFolder& folder : bin.folders())
        folders.push_back(folder.path + " @" + folder.topdir);
    // Without SUDO_UID or PKEXEC_UID in the test's environment, the invoking user is the real one.
    if (::getenv("SUDO_UID") == nullptr && ::getenv("PKEXEC_UID") == nullptr) {
        EXPECT_EQ(folders, (std::vector<std::string>{
                               "/.Trash-" + uid + " @/", "/home/u/.local/share/Trash @",
                               "/media/disk/.Trash-" + uid + " @/media/disk"}));
    }
}

// A walk holds what it meets in a trash folder only when the folder is a real folder of the
// user's, and then not in its files or info folder unless that is one too; a path lies in a
// folder only when it is the folder or below it.
TEST(RecycleBin, AWalkHoldsOnlyWhatLiesInTheUsersOwnTrashFolders) {
    const uint32_t uid = 1000;
    const RecycleBin bin({uid, uid, "/home/u"}, {"/", "/media/disk"});
    const std::string trash = "/media/disk/.Trash-1000";
    const std::string home = "/home/u/.local/share/Trash";
    const auto facts = [](platform::FileKind kind, uint32_t owner) {
        platform::FileFacts made;
        made.kind = kind;
        made.uid = owner;
        return made;
    };
    const platform::FileFacts mine = facts(platform::FileKind::Directory, uid);
    const std::vector<RecycleBinItem> items = {{"/media/disk/x", true, trash, "x"},
                                               {"/elsewhere", false, home, "x"}};
    platform::WalkedTrashFolders walked(bin, items);
    EXPECT_FALSE(walked.holds(trash + "/files/x")) << "not met yet";

    for (const std::string& folder :
         {trash, trash + "/files", trash + "/info", home, home + "/info"})
        walked.met(folder, mine);
    walked.met(home + "/files", facts(platform::FileKind::Directory, 0));
    walked.met("/.Trash-1000", facts(platform::FileKind::Symlink, uid));
    const std::pair<std::string, bool> cases[] = {
        {trash, true},
        {trash + "/files", true},
        {trash + "/files/x", true},
        {trash + "/expunged/y", true},
        {home + "/info/x.trashinfo", true},
        {home + "/directorysizes", true},
        // Another user's files folder, and what lies in it.
        {home + "/files", false},
        {home + "/files/x", false},
        {home + "/filesx", true},
        // A symlink under the trash's name is no trash folder.
        {"/.Trash-1000", false},
        {"/.Trash-1000/files/x", false},
        {trash + "2", false},
        {trash + "2/files/x", false},
        {"/media/disk", false},
        {"/home/u/.local/share/Trashcan", false},
    };
    for (const auto& [path, held] : cases)
        EXPECT_EQ(walked.holds(path), held) << path;

    // Where others may write, only the user's items are trash: their entries in files, what lies
    // below them, and their info files.
    platform::FileFacts open = mine;
    open.mode = S_IFDIR | 01777;
    for (const std::string& folder : {trash, trash + "/files", trash + "/info"})
        walked.met(folder, open);
    const std::pair<std::string, bool> openCases[] = {
        {trash, true},
        {trash + "/files", true},
        {trash + "/files/x", true},
        {trash + "/files/x/inner", true},
        {trash + "/files/y", false},
        {trash + "/files/y/inner", false},
        {trash + "/info", true},
        {trash + "/info/x.trashinfo", true},
        {trash + "/info/y.trashinfo", false},
        {trash + "/info/x", false},
        {trash + "/info/x.trashinfo/z", false},
        {trash + "/expunged/y", false},
    };
    for (const auto& [path, held] : openCases)
        EXPECT_EQ(walked.holds(path), held) << path << " where others may write";
    open.mode = S_IFDIR | 0770; // a group may write too
    walked.met(trash + "/files", open);
    EXPECT_FALSE(walked.holds(trash + "/files/y"));
    walked.met(trash + "/files", mine);
    EXPECT_TRUE(walked.holds(trash + "/files/y"));

    // Met again as another user's, the trash folder holds nothing of itself or below.
    walked.met(trash, facts(platform::FileKind::Directory, 0));
    EXPECT_FALSE(walked.holds(trash));
    EXPECT_FALSE(walked.holds(trash + "/files/x"));
}
