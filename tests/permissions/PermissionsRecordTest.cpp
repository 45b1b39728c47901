#include "permissions/PermissionsRecord.h"

#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "support/AclFixture.h"
#include "support/ChildProcess.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <acl/libacl.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using permissions::BuildPermissionsRecord;
using permissions::CurrentPermissionsRecord;

constexpr uint32_t kNoNameUid = 4242;

// The entries field with 0x7F shown as "|", so a failure reads.
std::string Shown(std::string entries) {
    for (char& ch : entries)
        if (ch == platform::kFieldSeparator)
            ch = '|';
    return entries;
}

std::string Record(const std::string& path) {
    permissions::PermissionsRecordReader reader;
    const std::optional<std::string> entries = CurrentPermissionsRecord(reader, path);
    return entries ? Shown(*entries) : "(gone)";
}

// Files of each kind the walk meets, read the way the creation and the checks read them.
TEST(PermissionsRecord, EntriesOfEachKindOfPath) {
    testsupport::TempDir dir;
    const std::string owner = testsupport::UserName(::geteuid());
    const std::string group = testsupport::GroupName(::getegid());
    const std::string plain =
        owner + ",Owner,131487|" + group + ",Owning Group,131209|" + "Everyone,Other,0|";

    testsupport::WriteFile(dir.file("a.txt"), "a");
    ASSERT_EQ(::chmod(dir.file("a.txt").c_str(), 0640), 0);
    testsupport::WriteFile(dir.file("su"), "");
    ASSERT_EQ(::chmod(dir.file("su").c_str(), 06755), 0);
    testsupport::MakeFifo(dir.file("fifo"));
    ASSERT_EQ(::chmod(dir.file("fifo").c_str(), 0640), 0);
    testsupport::MakeSymlink(dir.file("a.txt"), dir.file("link"));
    testsupport::MakeDirs(dir.file("sub"));
    testsupport::WriteFile(dir.file("sub/b"), "");
    ASSERT_EQ(::chmod(dir.file("sub/b").c_str(), 0640), 0);
    testsupport::MakeSymlink(dir.file("sub"), dir.file("linked"));

    const struct {
        std::string name;
        std::string entries;
    } cases[] = {
        {"a.txt", plain},
        // Read like a file: nothing is opened.
        {"fifo", plain},
        {"su", owner + ",Owner,131519|" + group + ",Owning Group,131241|Everyone,Other,131241|" +
                   "Mode,Setuid Setgid,0|"},
        // Never followed, whether the link is the path or a folder on the way.
        {"link", "0,0,0|"},
        {"linked/b", "0,0,0|"},
        {"sub/b", plain},
        {"missing", "(gone)"},
        {std::string(5000, 'n'), "0,0,0|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Record(dir.file(c.name)), c.entries) << c.name.substr(0, 40);
}

// A run reads its paths one after another through one reader, which keeps what it made for the
// paths before: each path still reads as it does through a reader of its own, whatever mode,
// owner, group or list the path before had, and whichever folder it was in.
TEST(PermissionsRecord, OneReaderReadsEachPathAsAReaderOfItsOwn) {
    testsupport::TempDir dir;
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        mode_t mode;
        uid_t uid; // with root; anyone else keeps its own
        gid_t gid;
        const char* acl; // an access list on top of the mode, if any
    } files[] = {
        {"a", 0640, ::geteuid(), ::getegid(), nullptr},
        {"b", 0640, kNoNameUid, ::getegid(), nullptr},
        {"c", 0640, ::geteuid(), 65534, nullptr},
        {"d", 06640, ::geteuid(), ::getegid(), nullptr},
        {"e", 0640, ::geteuid(), ::getegid(), "u::rw-,u:0:r--,g::r--,m::r--,o::---"},
        {"sub/f", 0640, ::geteuid(), ::getegid(), nullptr},
        {"sub/g", 01750, ::geteuid(), ::getegid(), nullptr},
    };
    for (const auto& file : files) {
        const std::string path = dir.file(file.name);
        testsupport::WriteFile(path, "");
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), file.uid, file.gid), 0);
        }
        ASSERT_EQ(::chmod(path.c_str(), file.mode), 0);
        if (file.acl)
            testsupport::SetAclText(path, ACL_TYPE_ACCESS, file.acl);
    }
    testsupport::MakeSymlink(dir.file("sub"), dir.file("linked"));
    // In and out of folders, a symlinked folder and a gone one among them.
    const char* order[] = {"a", "b", "sub",      "sub/f", "c",     "linked/f", "d",
                           "e", "a", "sub/g",    "sub/f", "gone",  "gone/f",   "linked/g",
                           "e", "d", "sub/gone", "c",     "sub/g", "b"};
    permissions::PermissionsRecordReader reader;
    for (const char* name : order) {
        SCOPED_TRACE(name);
        const std::optional<std::string> entries = CurrentPermissionsRecord(reader, dir.file(name));
        EXPECT_EQ(entries ? Shown(*entries) : "(gone)", Record(dir.file(name)));
    }
}

// A path longer than the system takes in one call (PATH_MAX) is read folder by folder: its
// entries are there, and a chmod of it shows.
TEST(PermissionsRecord, APathLongerThanTheSystemTakesIsRead) {
    testsupport::TempDir dir;
    const testsupport::DeepFolder deep = testsupport::MakeDeepFolders(dir.path(), 5000);
    const std::string& path = deep.path;
    const int folder = deep.fd.get();
    const int file = ::openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0640);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::fchmod(file, 0640), 0);
    const std::string owner = testsupport::UserName(::geteuid());
    const std::string group = testsupport::GroupName(::getegid());
    EXPECT_EQ(Record(path + "/f"),
              owner + ",Owner,131487|" + group + ",Owning Group,131209|" + "Everyone,Other,0|");
    ASSERT_EQ(::fchmod(file, 0600), 0);
    EXPECT_EQ(Record(path + "/f"),
              owner + ",Owner,131487|" + group + ",Owning Group,0|" + "Everyone,Other,0|");
    const std::string inFolder = "/proc/self/fd/" + std::to_string(folder) + "/f";
    if (testsupport::SetAclText(inFolder, ACL_TYPE_ACCESS, "u::rw-,u:0:r--,g::---,m::r--,o::---")) {
        EXPECT_NE(Record(path + "/f").find(testsupport::UserName(0) + ",User,131209|"),
                  std::string::npos);
    }
    ::close(file);
}

// Paths of one byte less than the system takes in one call (PATH_MAX counts the final NUL), of
// PATH_MAX and of one byte more: a file's and a folder's lists are read whole, each way they are
// read (from the mode, the access list, a folder's default list), and a chmod shows.
TEST(PermissionsRecord, PathsAroundTheLongestTheSystemTakesAreRead) {
    testsupport::TempDir dir;
    // Deep enough that a last name of 2 to 254 bytes makes each length.
    const testsupport::DeepFolder deep = testsupport::MakeDeepFolders(dir.path(), PATH_MAX - 254);
    const std::string owner = testsupport::UserName(::geteuid());
    const std::string group = testsupport::GroupName(::getegid());
    const std::string root = testsupport::UserName(0);
    const std::string inDeep = "/proc/self/fd/" + std::to_string(deep.fd.get()) + "/";
    for (const size_t length : {PATH_MAX - 1, PATH_MAX, PATH_MAX + 1}) {
        for (const bool folder : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (folder ? " folder" : " file"));
            const std::string name(length - deep.path.size() - 1, folder ? 'g' : 'f');
            const std::string path = deep.path + "/" + name;
            ASSERT_EQ(path.size(), length);
            if (folder) {
                ASSERT_EQ(::mkdirat(deep.fd.get(), name.c_str(), 0750), 0);
            } else {
                const int file = ::openat(deep.fd.get(), name.c_str(),
                                          O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0640);
                ASSERT_GE(file, 0);
                ::close(file);
            }
            // The mode as a folder or a file has it: execute for the folder's owner and group.
            const std::string ownerRights = folder ? "131519" : "131487";
            const std::string groupRights = folder ? "131241" : "131209";
            ASSERT_EQ(::fchmodat(deep.fd.get(), name.c_str(), folder ? 0750 : 0640, 0), 0);
            EXPECT_EQ(Record(path), owner + ",Owner," + ownerRights + "|" + group +
                                        ",Owning Group," + groupRights + "|Everyone,Other,0|");
            ASSERT_EQ(::fchmodat(deep.fd.get(), name.c_str(), folder ? 0700 : 0600, 0), 0);
            EXPECT_EQ(Record(path), owner + ",Owner," + ownerRights + "|" + group +
                                        ",Owning Group,0|Everyone,Other,0|");
            if (!testsupport::SetAclText(inDeep + name, ACL_TYPE_ACCESS,
                                         "u::rw-,u:0:r--,g::---,m::r--,o::---"))
                continue;
            if (folder) {
                ASSERT_TRUE(testsupport::SetAclText(inDeep + name, ACL_TYPE_DEFAULT,
                                                    "u::rwx,g::---,g:0:r-x,m::r-x,o::---"));
            }
            const std::string entries = Record(path);
            EXPECT_NE(entries.find(root + ",User,131209|"), std::string::npos) << entries;
            EXPECT_EQ(entries.find(",Default Group,") != std::string::npos, folder) << entries;
        }
    }
}

// A path whose folder can't be searched is there but unreadable: the no-list text, never "gone".
TEST(PermissionsRecord, AnUnreadableParentGivesTheNoListText) {
    testsupport::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string locked = dir.file("locked");
    testsupport::WriteFile(locked + "/f", "");
    ASSERT_EQ(::chmod(locked.c_str(), 0700), 0);
    // Root reads everything, so the child gives up root; anyone else locks the folder.
    const auto readLockedOut = [&] {
        if (::geteuid() != 0) {
            if (::chmod(locked.c_str(), 0) != 0)
                return 91;
        } else if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                   ::setresuid(65534, 65534, 65534) != 0) {
            return 90;
        }
        return Record(locked + "/f") == "0,0,0|" && Record(locked + "/gone") == "0,0,0|" ? 0 : 1;
    };
    EXPECT_EQ(testsupport::RunInChild(readLockedOut), 0);
    ::chmod(locked.c_str(), 0700); // so the folder can be cleared
}

// Named entries with their mask, then a folder's default list after its access list.
TEST(PermissionsRecord, ExtendedListsKeepTheirOrderAndDefaultsFollow) {
    testsupport::TempDir dir;
    const std::string folder = dir.file("shared");
    testsupport::MakeDirs(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
    if (!testsupport::SetAclText(folder, ACL_TYPE_ACCESS,
                                 "u::rwx,u:0:r-x,g::r-x,g:0:rw-,m::rwx,o::---"))
        GTEST_SKIP() << "the file system under " << dir.path() << " refuses access-control lists";
    ASSERT_TRUE(testsupport::SetAclText(folder, ACL_TYPE_DEFAULT, "u::rwx,g::r-x,o::r--"));
    const std::string owner = testsupport::UserName(::geteuid());
    const std::string group = testsupport::GroupName(::getegid());
    const std::string root = testsupport::UserName(0);
    const std::string rootGroup = testsupport::GroupName(0);
    EXPECT_EQ(Record(folder), owner + ",Owner,131519|" + root + ",User,131241|" + group +
                                  ",Owning Group,131241|" + rootGroup + ",Group,131487|" +
                                  "Mask,Mask,131519|Everyone,Other,0|" + owner +
                                  ",Default Owner,131519|" + group +
                                  ",Default Owning Group,131241|Everyone,Default Other,131209|");
}

// Two ids without a name stay apart: the domain carries the id.
TEST(PermissionsRecord, AnIdWithoutANameIsUnnamedWithItsNumber) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file an owner without a passwd entry needs root";
    if (::getpwuid(kNoNameUid))
        GTEST_SKIP() << "uid 4242 has a passwd entry on this machine";
    testsupport::TempDir dir;
    const std::string file = dir.file("f");
    testsupport::WriteFile(file, "");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(::chown(file.c_str(), kNoNameUid, ::getegid()), 0);
    EXPECT_EQ(Record(file), "Unnamed account,Owner 4242,131487|" +
                                testsupport::GroupName(::getegid()) +
                                ",Owning Group,0|Everyone,Other,0|");
}

TEST(PermissionsRecord, LinesEscapeThePathAndSplitBackIntoEntries) {
    const std::string path = "/d/a,b\x7F"
                             "c%d\r\ne";
    const std::string entries = "x%2Cy,Owner,131519\x7FMode,Setuid,0\x7F";
    const std::string line = permissions::PermissionsRecordLine(path, entries);
    EXPECT_EQ(line, "/d/a,b%7Fc%25d%0D%0Ae\x7F" + entries + "\r\n");

    const permissions::PermissionsRecord record = permissions::SplitPermissionsRecord(line);
    EXPECT_EQ(platform::UnescapeRecordText(record.path), path);
    EXPECT_EQ(record.entries, entries);
    EXPECT_EQ(permissions::PermissionsEntries(record.entries),
              (std::vector<std::string_view>{"x%2Cy,Owner,131519", "Mode,Setuid,0"}));

    // No separator: a path with no entries; the line end is stripped only when it is there.
    for (const std::string_view bare : {"/d/f\r\n", "/d/f", "/d/f\x7F"}) {
        const permissions::PermissionsRecord read = permissions::SplitPermissionsRecord(bare);
        EXPECT_EQ(read.path, "/d/f") << bare;
        EXPECT_TRUE(read.entries.empty()) << bare;
        EXPECT_TRUE(permissions::PermissionsEntries(read.entries).empty()) << bare;
    }
    EXPECT_EQ(permissions::SplitPermissionsRecord("/d/f\r").path, "/d/f\r");
}

} // namespace
