/*
 * Runs the access-control list code against real files and folders. Lists are set through the
 * support fixture, read by AclReader and turned by AclEntryText into lines of name, domain and a
 * rights number. A read takes two steps, a Stat of the path and then the read with those facts,
 * and two tests hand the reader facts that no longer fit the path. Another edits a reading and
 * sends it back through WriteAcl. The tests that set a list skip where the file system refuses it.
 */
#include "platform/AclEntries.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "support/AclFixture.h"
#include "support/TempDir.h"

#include <acl/libacl.h>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::AclEntryText;
using platform::AclReader;
using platform::AclReading;

constexpr uint32_t kNoNameUid = 4242;
constexpr uint32_t kNoNameNamedUid = 4243;

// Entries keep the order the reader gave them, so the comparisons below check order as well as
// content. An unreadable path gives one fixed text instead of lines.
std::string Text(const AclReading& reading) {
    if (!reading.readable)
        return std::string(platform::kNoAclText);
    std::string text;
    for (const auto& entry : reading.entries)
        text += AclEntryText(entry) + "\n";
    return text;
}

// Stat and read follow each other directly here, so the facts fit the path. "Unknown" is the name
// shown for an id without a passwd entry.
AclReading Read(const std::string& path) {
    return AclReader("Unknown").read(path, platform::Stat(path));
}

// A folder with named users and groups, a mask, default entries, the setgid bit, and an owner and
// a named user whose ids have no passwd entry.
TEST(AclEntries, FolderListsAccessThenDefaultEntriesThenTheModeEntry) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the folder an owner without a passwd entry needs root";
    if (::getpwuid(kNoNameUid) || ::getpwuid(kNoNameNamedUid))
        GTEST_SKIP() << "uids 4242 and 4243 have passwd entries on this machine";
    testsupport::TempDir dir;
    const std::string folder = dir.file("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0750), 0);
    ASSERT_EQ(::chown(folder.c_str(), kNoNameUid, 0), 0);
    // mkdir filters its mode through the umask and does not take setgid from it, so the bit behind
    // the last expected line has to come from chmod.
    ASSERT_EQ(::chmod(folder.c_str(), 02750), 0);
    if (!testsupport::SetAclText(folder, ACL_TYPE_ACCESS,
                                 "u::rwx,u:0:r-x,u:4243:rw-,g::r-x,g:0:r--,m::rwx,o::--x"))
        GTEST_SKIP() << "the file system under " << dir.path() << " refuses access-control lists";
    ASSERT_TRUE(testsupport::SetAclText(folder, ACL_TYPE_DEFAULT, "u::rwx,g::r-x,o::---"));

    const std::string root = ::getpwuid(0)->pw_name;
    const std::string rootGroup = testsupport::GroupName(0);
    // A domain carries the id only where no name was found: "User 4243", but plain "User" for uid
    // 0. The mask is rwx and takes nothing away, so the numbers are those of the permissions
    // written above; no permissions at all give 0.
    EXPECT_EQ(Text(Read(folder)), "Unknown,Owner 4242,131519\n" +            // rwx
                                      root + ",User,131241\n" +              // r-x
                                      "Unknown,User 4243,131487\n" +         // rw-
                                      rootGroup + ",Owning Group,131241\n" + //
                                      rootGroup + ",Group,131209\n" +        // r--
                                      "Mask,Mask,131519\n"
                                      "Everyone,Other,131232\n" // --x
                                      "Unknown,Default Owner 4242,131519\n" +
                                      rootGroup + ",Default Owning Group,131241\n" +
                                      "Everyone,Default Other,0\n"
                                      "Mode,Setgid,0\n");
}

// Without an extended list the entries come from the mode alone.
TEST(AclEntries, PlainFilesReadFromTheirMode) {
    testsupport::TempDir dir;
    const std::string owner = ::getpwuid(::geteuid())->pw_name;
    const std::string group = testsupport::GroupName(::getegid());
    // Each octal digit gives one line: 0640 is 6 (rw-, 131487) for the owner, 4 (r--, 131209) for
    // the group and 0 for others. A leading digit adds a Mode line after these three.
    const struct {
        bool folder;
        mode_t mode;
        std::string text;
    } cases[] = {
        {false, 0640,
         owner + ",Owner,131487\n" + group + ",Owning Group,131209\nEveryone,Other,0\n"},
        {false, 04711,
         owner + ",Owner,131519\n" + group + ",Owning Group,131232\nEveryone,Other,131232\n" +
             "Mode,Setuid,0\n"},
        {true, 01777,
         owner + ",Owner,131519\n" + group + ",Owning Group,131519\nEveryone,Other,131519\n" +
             "Mode,Sticky,0\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = dir.file("item" + std::to_string(n++));
        if (c.folder) {
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        } else {
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        // The umask cuts the modes given to mkdir and open but not this one, so the case's mode is
        // exact.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(Text(Read(path)), c.text) << std::oct << c.mode;
    }
}

TEST(AclEntries, SymlinksAndPathsThatCannotBeReadGiveTheNoListText) {
    testsupport::TempDir dir;
    const std::string link = dir.file("link");
    ASSERT_EQ(::symlink(dir.path().c_str(), link.c_str()), 0);
    // The text is spelled out instead of taken from kNoAclText, so a changed constant fails here.
    // The link leads to a real folder, yet the link itself is what gets judged.
    EXPECT_EQ(Text(Read(link)), "0,0,0");

    // The path went between the caller's lstat and the read.
    const platform::FileFacts facts = platform::Stat(dir.path());
    EXPECT_EQ(Text(AclReader("Unknown").read(dir.file("gone"), facts)), "0,0,0");
}

// A folder replaced by another between the caller's lstat and the read is read again, with the
// facts of the folder that is there now.
TEST(AclEntries, APathThatChangedMeanwhileIsReadAgain) {
    testsupport::TempDir dir;
    const std::string path = dir.file("swapped");
    const std::string kept = dir.file("kept"); // holds the old inode, so the new one differs
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    const platform::FileFacts before = platform::Stat(path);
    ASSERT_EQ(::rename(path.c_str(), kept.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    // The sticky bit tells the two folders apart: neither the old folder nor the facts taken from
    // it could give a Mode entry.
    ASSERT_EQ(::chmod(path.c_str(), 01700), 0);
    if (!testsupport::SetAclText(path, ACL_TYPE_ACCESS, "u::rwx,u:0:r--,g::---,m::r--,o::---"))
        GTEST_SKIP() << "the file system refuses access-control lists";
    const AclReading reading = AclReader("Unknown").read(path, before);
    ASSERT_TRUE(reading.readable);
    ASSERT_FALSE(reading.entries.empty());
    EXPECT_EQ(AclEntryText(reading.entries.back()), "Mode,Sticky,0");
}

// What is written reads back, the mask calculated again; a symlink in the folder's place is
// refused.
TEST(AclEntries, WrittenListsReadBackAndALinkIsNeverWrittenThrough) {
    testsupport::TempDir dir;
    const std::string folder = dir.file("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    if (!testsupport::SetAclText(folder, ACL_TYPE_ACCESS, "u::rwx,u:0:rwx,g::r-x,m::rwx,o::---"))
        GTEST_SKIP() << "the file system refuses access-control lists";
    AclReading reading = Read(folder);
    ASSERT_TRUE(reading.readable);
    // Named user 0 down to read only; the mask follows it and the owning group.
    for (auto& entry : reading.entries)
        if (entry.tag == platform::AclEntry::Tag::User)
            entry.permissions = 4;
    // A reading starts with the owner. The copies made from it get a new tag but keep the owner's
    // domain text, so the write has to go by tag and isDefault.
    platform::AclEntry defaultOwner = reading.entries.front();
    defaultOwner.isDefault = true;
    for (auto tag : {platform::AclEntry::Tag::OwningGroup, platform::AclEntry::Tag::Other}) {
        platform::AclEntry entry = defaultOwner;
        entry.tag = tag;
        entry.permissions = 0;
        reading.entries.push_back(entry);
    }
    // Added last, the default owner leaves the list out of order; it still reads back ahead of the
    // default group and other entries.
    reading.entries.push_back(defaultOwner);
    platform::WriteAcl(folder, reading.entries, true);

    const AclReading again = Read(folder);
    ASSERT_TRUE(again.readable);
    std::vector<std::string> domains;
    for (const auto& entry : again.entries)
        domains.push_back(entry.domain + "=" + std::to_string(entry.permissions));
    // The mask was rwx and is now the union of the named user's r-- and the owning group's r-x: 4
    // | 5 = 5. The default list names nobody, so it has no mask.
    EXPECT_EQ(domains, (std::vector<std::string>{"Owner=7", "User=4", "Owning Group=5", "Mask=5",
                                                 "Other=0", "Default Owner=7",
                                                 "Default Owning Group=0", "Default Other=0"}));

    const std::string link = dir.file("link");
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    EXPECT_THROW(platform::WriteAcl(link, {}, true), platform::FileError);
}

// Commas separate the fields of an entry's text, so one inside a name would shift the fields after
// it. Percent is escaped too, or a name holding "%2C" would look like an escaped comma.
TEST(AclEntries, NamesEscapeCommasBesidesTheRecordEscapes) {
    const struct {
        std::string name, escaped;
    } cases[] = {{"plain", "plain"},
                 {"a,b", "a%2Cb"},
                 {"50%", "50%25"},
                 {"two\nlines", "two%0Alines"},
                 {"x,\x7F%,", "x%2C%7F%25%2C"}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::EscapeAclName(c.name), c.escaped) << c.name;
}

TEST(AclEntries, ProbeTellsAFileSystemWithoutListsFromOneWithThem) {
    testsupport::TempDir dir;
    EXPECT_TRUE(platform::KeepsAcls(dir.path()));
    EXPECT_FALSE(platform::KeepsAcls("/proc/self"));
}

} // namespace
