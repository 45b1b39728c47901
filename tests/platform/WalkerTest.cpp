#include "platform/Walker.h"

#include "platform/FileError.h"
#include "platform/MountTable.h"
#include "platform/NamedStreams.h"
#include "support/BindMount.h"
#include "support/ChildProcess.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"
#include "support/TmpfsMount.h"

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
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

// A tree with something of every kind the walk meets; everything readable by anyone but "shut".
void MakeMixedTree(const std::string& r) {
    const mode_t mask = ::umask(022);
    WriteFile(r + "/a/b/c/d/e/deep.txt", "deep");
    WriteFile(r + "/a/b/side.txt", "side");
    char name[16];
    for (int i = 0; i < 1100; ++i) { // more folders than are listed ahead at once
        std::snprintf(name, sizeof name, "f%04d", i);
        WriteFile(r + "/many/" + name + "/x", std::string(i % 3, 'x'));
    }
    for (int i = 0; i < 700; ++i) // enough entries for their facts to be read in shared runs
        WriteFile(r + "/wide/n" + std::to_string(i), std::string(i % 7, 'w'));
    WriteFile(r + "/skipme/inside/more/file", "s");
    testsupport::MakeSymlink(r + "/a/b/c/d/e/deep.txt", r + "/linkToFile");
    testsupport::MakeSymlink(r + "/a", r + "/linkToDir");
    testsupport::MakeFifo(r + "/pipe");
    WriteFile(r + "/grow", "g");
    WriteFile(r + "/zz/later", "l");
    WriteFile(r + "/zz/kept", "k");
    WriteFile(r + "/held", "working copy");
    testsupport::MakeHardLink(r + "/held", r + "/zz/held-alias");
    WriteFile(r + "/shut/secret", "x");
    ::chmod((r + "/shut").c_str(), 0700);
    ::umask(mask);
}

// One visit: the path below the root, the facts, whether the walk enters it, and for a file the
// folder its descriptor holds and whether the entry's name opened from it is the entry.
std::string VisitLine(const std::string& root, const WalkEntry& e) {
    std::ostringstream line;
    line << e.path.substr(root.size() + 1) << " kind=" << static_cast<int>(e.facts.kind)
         << " size=" << e.facts.size << " ino=" << e.facts.inode << " mode=" << e.facts.mode
         << " attributes=" << e.facts.attributes << " written=" << e.facts.lastWrite.value
         << (e.willEnter ? " enters" : "");
    if (e.folder >= 0) {
        struct stat folder {};
        struct stat named {};
        ::fstat(e.folder, &folder);
        const bool there =
            ::fstatat(e.folder, std::string(e.name).c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == e.facts.inode;
        line << " in=" << folder.st_ino << (there ? "" : " NOT THERE");
    }
    return line.str();
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Walks root skipping "skipme", stopping at stopAt, leaving out "held" from the start and, once
// "grow" is met, zz/later too; writes every visit, unreadable folder and the outcome to out, and
// fails when more descriptors were open during the walk than the listing threads account for.
bool WalkMixedTree(const std::string& root, unsigned threads, const std::string& stopAt,
                   const std::string& out) {
    std::ofstream lines(out);
    WalkOptions options;
    options.listingThreads = threads;
    options.skipPath(root + "/held");
    options.onUnreadableFolder = [&](const std::string& path, int err) {
        lines << "unreadable " << path.substr(root.size() + 1) << " " << err << "\n";
    };
    const int before = OpenDescriptors();
    int most = before;
    int visits = 0;
    const bool finished = WalkTree(root, options, [&](const WalkEntry& e) {
        lines << VisitLine(root, e) << "\n";
        if (++visits % 16 == 0)
            most = std::max(most, OpenDescriptors());
        const std::string rel = e.path.substr(root.size() + 1);
        if (rel == "grow")
            options.skipPath(root + "/zz/later");
        if (rel == stopAt)
            return WalkStep::Stop;
        return e.name == "skipme" ? WalkStep::SkipFolder : WalkStep::Continue;
    });
    lines << (finished ? "finished" : "stopped") << "\n";
    // A few a thread (a listing thread two while it opens a folder to read, the walk as many), the
    // count one, the mount table's watch one: never one for each folder listed ahead.
    return most - before <= 2 * static_cast<int>(threads) + 6;
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream text(testsupport::ReadFile(path));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// Listing ahead changes when folders are read, never what the walk visits: the same visits, in the
// same order, with the same facts, descriptors of the same folders, the same unreadable folders,
// the visitor's skips and stops and the skip set it grows honoured, with listing threads or
// without, however far ahead the threads were when the visitor skipped or stopped.
TEST(Walker, ListingAheadVisitsExactlyAsListingOnTheCallingThread) {
    TempDir dir;
    const std::string r = dir.file("root");
    MakeMixedTree(r);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(r.c_str(), 0755);
    // A bind mount that leads back to the root, and one that reaches zz before zz itself: each
    // folder is entered once, by the first path the walk meets it on.
    testsupport::BindMount loop(r, r + "/aa/loop");
    testsupport::BindMount first(r + "/zz", r + "/0first");
    const bool bound = loop.mounted() && first.mounted();
    TempDir out;
    ::chmod(out.path().c_str(), 0777);

    const unsigned threadCounts[] = {0, 1, 3, 8};
    const std::string stops[] = {"", "many/f0600", "wide/n5"};
    const int code = testsupport::RunInChild([&] {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 3;
        for (const unsigned threads : threadCounts) {
            for (size_t s = 0; s < std::size(stops); ++s) {
                if (!WalkMixedTree(r, threads, stops[s],
                                   out.file(std::to_string(threads) + "-" + std::to_string(s))))
                    return 4;
            }
        }
        return 0;
    });
    ASSERT_EQ(code, 0) << "3: could not drop to nobody, 4: too many descriptors open";

    const std::vector<std::string> serial = Lines(out.file("0-0"));
    const auto has = [&serial](const std::string& line) {
        return std::find(serial.begin(), serial.end(), line) != serial.end();
    };
    const auto starts = [&serial](const std::string& prefix) {
        return std::any_of(serial.begin(), serial.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    // The fixture shows what it is meant to.
    EXPECT_GT(serial.size(), 2900u);
    // Only a child that dropped from root to nobody is refused a folder it does not own.
    if (::getuid() == 0) {
        EXPECT_TRUE(starts("unreadable shut "));
    }
    const std::string zz = bound ? "0first" : "zz"; // the path zz is entered by
    EXPECT_TRUE(starts(zz + "/kept ") && !starts(zz + "/later ") && !starts(zz + "/held-alias "));
    EXPECT_FALSE(starts("skipme/"));
    EXPECT_EQ(std::count_if(serial.begin(), serial.end(),
                            [](const std::string& line) {
                                return line.find("NOT THERE") != std::string::npos;
                            }),
              0);
    EXPECT_TRUE(has("finished"));
    if (bound) {
        EXPECT_TRUE(starts("aa/loop ") && !starts("aa/loop/"));
        EXPECT_TRUE(starts("zz ") && !starts("zz/")) << "zz was entered before, as 0first";
    } else {
        std::cout << "[  NOTE    ] bind mounts refused: the folders met twice are not covered\n";
    }

    for (const unsigned threads : threadCounts) {
        for (size_t s = 0; s < std::size(stops); ++s) {
            SCOPED_TRACE("listing threads " + std::to_string(threads) + ", stop at '" + stops[s] +
                         "'");
            const std::vector<std::string> walked =
                Lines(out.file(std::to_string(threads) + "-" + std::to_string(s)));
            EXPECT_EQ(walked, Lines(out.file("0-" + std::to_string(s))));
            if (!stops[s].empty()) {
                EXPECT_EQ(walked.back(), "stopped");
            }
        }
    }
}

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

// A folder swapped while the walk is below it, after the folders under it may have been listed
// ahead: neither what lies behind a symlink nor a real folder put in its place is listed under the
// name of the folder the walk met there; the folder is unreadable, as one that is gone.
TEST(Walker, AFolderSwappedDuringTheWalkIsNotEnteredAsAnother) {
    struct Case {
        bool symlink;
        std::vector<std::string> seen;
        int unreadable;
    };
    const Case cases[] = {{true, {"a", "b"}, 1}, {false, {"a", "b"}, 1}};
    for (const Case& c : cases) {
        for (const unsigned threads : {0u, 3u}) {
            SCOPED_TRACE(std::string(c.symlink ? "symlink" : "folder") + ", listing threads " +
                         std::to_string(threads));
            TempDir dir;
            const std::string root = dir.file("root"), other = dir.file("other");
            WriteFile(root + "/a/b/listed", "x");
            WriteFile(other + "/b/secret", "y");
            std::vector<std::string> seen;
            int unreadable = 0;
            WalkOptions options;
            options.listingThreads = threads;
            options.onUnreadableFolder = [&](const std::string&, int) { ++unreadable; };
            WalkTree(root, options, [&](const WalkEntry& e) {
                seen.push_back(std::string(e.name));
                if (e.name == "b") {
                    // Time for the listing threads to list b before it is swapped.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ::rename((root + "/a").c_str(), (root + "/moved").c_str());
                    if (c.symlink)
                        testsupport::MakeSymlink(other, root + "/a");
                    else
                        ::rename(other.c_str(), (root + "/a").c_str());
                }
                return WalkStep::Continue;
            });
            EXPECT_EQ(seen, c.seen);
            EXPECT_EQ(unreadable, c.unreadable);
        }
    }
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

namespace {

// Each visit with the kind, identity and streams of the entry: the streams listed by the walk with
// the entry, or at the visit by the file's name in its folder or by the folder's path.
std::vector<std::string> IdentitiesAndStreams(const std::string& root, bool listedAhead,
                                              unsigned threads) {
    WalkOptions options;
    options.listingThreads = threads;
    options.fileIdentityOnly = listedAhead;
    options.listStreams = listedAhead;
    options.skipPath(root + "/held");
    std::vector<std::string> lines;
    WalkTree(root, options, [&](const WalkEntry& e) {
        std::ostringstream line;
        line << e.path.substr(root.size()) << " kind=" << static_cast<int>(e.facts.kind)
             << " device=" << e.facts.device << " inode=" << e.facts.inode
             << (e.willEnter ? " enters" : "");
        ListedStreams streams;
        if (listedAhead) {
            streams = *e.streams;
        } else {
            try {
                streams.names = e.folder >= 0
                                    ? ListNamedStreamsIn(e.folder, std::string(e.name), e.path)
                                    : ListNamedStreams(e.path);
            } catch (const FileError& error) {
                streams.err = error.osError();
            }
        }
        line << " err=" << streams.err << " streams=";
        for (const std::string& name : streams.names)
            line << name << ",";
        lines.push_back(line.str());
        return WalkStep::Continue;
    });
    return lines;
}

} // namespace

// A walk that takes the identity of files from their folder entries and lists the streams of files
// and folders with them visits what the full walk visits, with the same kinds, devices, inodes,
// held files left out and streams: on a file system whose entries give identities (the temporary
// folder's, a tmpfs) and on one whose entries are not trusted for it (ramfs), with listing threads
// or without.
TEST(Walker, IdentitiesAndStreamsTakenWithTheListingAreTheFilesOwn) {
    TempDir dir;
    const std::string disk = dir.file("disk");
    MakeDirs(disk);
    testsupport::TmpfsMount tmpfs(dir.file("tmpfs"), "size=32m");
    testsupport::TmpfsMount ramfs(dir.file("ramfs"), "", "ramfs");
    const std::pair<std::string, bool> roots[] = {
        {disk, true}, {tmpfs.path(), tmpfs.mounted()}, {ramfs.path(), ramfs.mounted()}};
    for (const auto& [r, mounted] : roots) {
        if (!mounted)
            continue;
        SCOPED_TRACE(r);
        MakeMixedTree(r);
        for (const char* file : {"/wide/n3", "/a/b/side.txt", "/held", "/a/b", "/many/f0007"})
            for (const char* name : {"user.b", "user.a", "trusted.t"})
                ::lsetxattr((r + file).c_str(), name, "v", 1, 0);
        const std::vector<std::string> full = IdentitiesAndStreams(r, false, 0);
        EXPECT_GT(full.size(), 2900u);
        for (const std::string owner : {"/wide/n3 ", "/many/f0007 "}) {
            const bool streams = std::any_of(full.begin(), full.end(), [&](const std::string& l) {
                return l.starts_with(owner) && l.ends_with("=trusted.t,user.a,user.b,");
            });
            EXPECT_EQ(streams, r != ramfs.path()) << owner << "shows streams where they are kept";
        }
        for (const unsigned threads : {0u, 3u})
            EXPECT_EQ(IdentitiesAndStreams(r, true, threads), full) << threads << " threads";
    }
}

// Runs as root in CI, so the unreadable folder is read by a child that has dropped to nobody.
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
    // tmpfs holds real files, so a folder the user names there is local; "every drive" still
    // leaves it out, with the kernel's virtual file systems.
    EXPECT_EQ(table.classify(*table.find("/tmp/x")), MountClass::Local);
    EXPECT_EQ(table.classify(*table.find("/proc/1")), MountClass::Pseudo);
    EXPECT_EQ(table.classify(*table.find("/dev/null")), MountClass::Pseudo);
    EXPECT_EQ(table.classify(*table.find("/etc")), MountClass::Local);
    EXPECT_TRUE(IsFatFileSystem(table.find("/media/usb stick")->fsType));
}
