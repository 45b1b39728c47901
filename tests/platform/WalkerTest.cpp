#include "platform/Walker.h"

#include "platform/MountTable.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"
#include "support/TmpfsMount.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testsupport::MakeDirs;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Every entry the walk visits, as a path relative to the root ("/" appended to folders entered).
std::vector<std::string> Walk(const std::string& root, WalkOptions options = {}) {
    std::vector<std::string> seen;
    WalkTree(root, options, [&](const WalkEntry& e) {
        std::string rel = e.path.substr(root.size() + 1);
        if (e.willEnter)
            rel += "/";
        seen.push_back(rel);
        return WalkStep::Continue;
    });
    return seen;
}

} // namespace

TEST(Walker, FilesBeforeFoldersSortedPreOrderWithDotFiles) {
    TempDir dir;
    const std::string r = dir.path();
    WriteFile(r + "/z.txt", "z");
    WriteFile(r + "/a.txt", "a");
    WriteFile(r + "/Z.txt", "Z"); // bytewise, before every lower-case name
    WriteFile(r + "/sub/s.txt", "s");
    WriteFile(r + "/.profile", "p");
    WriteFile(r + "/.cache/c", "c");
    WriteFile(r + "/B/b", "b");
    MakeDirs(r + "/empty");
    EXPECT_EQ(Walk(r),
              (std::vector<std::string>{".profile", "Z.txt", "a.txt", "z.txt", ".cache/",
                                        ".cache/c", "B/", "B/b", "empty/", "sub/", "sub/s.txt"}));
}

TEST(Walker, DeepChainThenSiblingAndNoFollowing) {
    TempDir dir;
    const std::string r = dir.path();
    std::string deep = r;
    for (int i = 1; i <= 12; ++i)
        deep += "/L" + std::to_string(i);
    WriteFile(deep + "/bottom", "x");
    WriteFile(r + "/Z/after", "y");
    testsupport::MakeSymlink(r + "/Z", r + "/linkToZ");
    testsupport::MakeFifo(r + "/pipe");
    WriteFile(r + "/name\nwith newline", "n");

    const auto seen = Walk(r);
    // The symlink and the FIFO are listed, never entered or opened (opening a FIFO would hang).
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], "linkToZ");
    EXPECT_EQ(seen[1], "name\nwith newline");
    EXPECT_EQ(seen[2], "pipe");
    std::string chain = "L1";
    EXPECT_EQ(seen[3], chain + "/");
    for (int i = 2; i <= 12; ++i) {
        chain += "/L" + std::to_string(i);
        EXPECT_EQ(seen[1 + i + 1], chain + "/");
    }
    EXPECT_EQ(seen[15], chain + "/bottom");
    EXPECT_EQ(seen[16], "Z/");
    EXPECT_EQ(seen[17], "Z/after");
    EXPECT_EQ(seen.size(), 18u);
}

TEST(Walker, SkipsHeldFilesAndCanStopOrSkipAFolder) {
    TempDir dir;
    const std::string r = dir.path();
    WriteFile(r + "/db.094313510m", "working copy");
    WriteFile(r + "/keep", "k");
    WriteFile(r + "/skipme/inside", "i");
    WriteFile(r + "/zz/inside", "i");
    // Held files are known by what they are, not how they are spelt: a hard link to one is
    // left out too.
    ASSERT_EQ(::link((r + "/db.094313510m").c_str(), (r + "/skipme/alias").c_str()), 0);
    WalkOptions options;
    options.skipPath(r + "/./db.094313510m");
    options.skipPath(r + "/missing"); // nothing to leave out
    EXPECT_EQ(Walk(r, options),
              (std::vector<std::string>{"keep", "skipme/", "skipme/inside", "zz/", "zz/inside"}));

    std::vector<std::string> seen;
    const bool finished = WalkTree(r, {}, [&](const WalkEntry& e) {
        seen.emplace_back(e.name);
        if (e.name == "skipme")
            return WalkStep::SkipFolder;
        return e.name == "zz" ? WalkStep::Stop : WalkStep::Continue;
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(seen, (std::vector<std::string>{"db.094313510m", "keep", "skipme", "zz"}));
}

// Runs as root in CI, so the unreadable folder is read by a child that has dropped to nobody.
// A folder swapped for a symlink while the walk is below it: what lies behind the link is never
// listed under the walked folder's name.
TEST(Walker, AFolderSwappedForASymlinkDuringTheWalkIsNotListed) {
    TempDir dir;
    const std::string root = dir.file("root"), other = dir.file("other");
    WriteFile(root + "/a/b/listed", "x");
    WriteFile(other + "/b/secret", "y");
    std::vector<std::string> seen;
    int unreadable = 0;
    WalkOptions options;
    options.onUnreadableFolder = [&](const std::string&, int) { ++unreadable; };
    WalkTree(root, options, [&](const WalkEntry& e) {
        seen.push_back(std::string(e.name));
        if (e.name == "b") {
            ::rename((root + "/a").c_str(), (root + "/moved").c_str());
            testsupport::MakeSymlink(other, root + "/a");
        }
        return WalkStep::Continue;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(unreadable, 1);
}

// A file system mounted inside the tree is listed as a folder and never entered.
TEST(Walker, NeverEntersAnotherMountedFileSystem) {
    TempDir dir;
    const std::string r = dir.path();
    WriteFile(r + "/a/before", "a");
    WriteFile(r + "/z/after", "z");
    testsupport::TmpfsMount other(r + "/m", "size=1m");
    if (!other.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    WriteFile(r + "/m/inside", "i");
    WriteFile(r + "/m/deeper/file", "f");
    EXPECT_EQ(Walk(r), (std::vector<std::string>{"a/", "a/before", "m", "z/", "z/after"}));
}

TEST(Walker, UnreadableFolderCountsAsEmpty) {
    TempDir dir;
    const std::string r = dir.path();
    ::chmod(r.c_str(), 0755);
    WriteFile(r + "/open/f", "x");
    WriteFile(r + "/shut/secret", "x");
    ::chmod((r + "/open").c_str(), 0755);
    ::chmod((r + "/open/f").c_str(), 0644);
    ::chmod((r + "/shut").c_str(), 0700);
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipefd[0]);
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(3);
        std::string out;
        int unreadable = 0;
        WalkOptions options;
        options.onUnreadableFolder = [&](const std::string&, int) { ++unreadable; };
        WalkTree(r, options, [&](const WalkEntry& e) {
            out += std::string(e.name) + ";";
            return WalkStep::Continue;
        });
        out += std::to_string(unreadable);
        (void)!::write(pipefd[1], out.data(), out.size());
        _exit(0);
    }
    ::close(pipefd[1]);
    char buffer[256] = {};
    const ssize_t n = ::read(pipefd[0], buffer, sizeof buffer - 1);
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "open;f;shut;1");
}

TEST(MountTable, ParsesClassifiesAndListsRealFileSystems) {
    const char* info = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                       "23 1 253:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
                       "24 23 0:5 / /dev rw - devtmpfs udev rw\n"
                       "25 23 253:2 / /home rw - xfs /dev/vda2 rw\n"
                       "26 23 0:50 / /mnt/share rw - nfs4 server:/export rw\n"
                       "27 23 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
                       "28 23 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
                       "29 23 0:30 / /tmp rw - tmpfs tmpfs rw\n"
                       "30 25 253:2 /x /home/bind rw - xfs /dev/vda2 rw\n";
    MountTable table = MountTable::Parse(info);
    TempDir sys;
    WriteFile(sys.path() + "/dev/block/8:17/x", "");
    WriteFile(sys.path() + "/dev/block/removable", "1\n"); // the disk above the partition
    table.setSysfsRoot(sys.path());

    EXPECT_EQ(table.realMountPoints(),
              (std::vector<std::string>{"/", "/home", "/home/bind", "/media/cd", "/media/usb stick",
                                        "/mnt/share"}));
    EXPECT_EQ(table.find("/home/user/file")->mountPoint, "/home");
    EXPECT_EQ(table.find("/homework")->mountPoint, "/");
    EXPECT_EQ(table.classify(*table.find("/mnt/share/a")), MountClass::Remote);
    EXPECT_EQ(table.classify(*table.find("/media/cd")), MountClass::Optical);
    EXPECT_EQ(table.classify(*table.find("/media/usb stick/f")), MountClass::Removable);
    EXPECT_EQ(table.classify(*table.find("/tmp/x")), MountClass::Pseudo);
    EXPECT_EQ(table.classify(*table.find("/etc")), MountClass::Local);
    EXPECT_TRUE(IsFatFileSystem(table.find("/media/usb stick")->fsType));
}
