/*
 * Checks which extended attribute names are reported for a file, a folder and a symlink, and which
 * paths are refused with an error. Both tests plant one-byte attributes in a temporary folder and
 * run the same expectations through the two lookups, so these must agree. The first attribute set
 * in a test doubles as a probe: if it fails, the test is skipped, with errno as the reason.
 */
#include "platform/NamedStreams.h"

#include "platform/FileError.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

using platform::ListNamedStreams;
using platform::StreamLookup;
using testsupport::MakeDirs;
using testsupport::MakeSymlink;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// lsetxattr acts on a symlink itself and not on its target. The flag 0 creates the attribute or
// replaces it, and a failure leaves errno for the caller's message.
bool SetStream(const std::string& path, const std::string& name) {
    return ::lsetxattr(path.c_str(), name.c_str(), "v", 1, 0) == 0;
}

const StreamLookup kLookups[] = {StreamLookup::Automatic, StreamLookup::ThroughProc};

} // namespace

// The names of a file and a folder come sorted bytewise, "x" apart from "xy", a list longer than
// the first buffer whole; trusted.* is seen as root; a path ending in "/" names the folder itself.
TEST(NamedStreams, ListsTheStreamNamesSorted) {
    TempDir dir;
    const std::string file = dir.file("file");
    const std::string folder = dir.file("folder");
    const std::string many = dir.file("many");
    WriteFile(file, "f");
    WriteFile(many, "m");
    MakeDirs(folder);
    if (!SetStream(file, "user.xy")) {
        GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes ("
                     << std::strerror(errno) << ")";
    }
    ASSERT_TRUE(SetStream(file, "user.x") && SetStream(file, "user.Zone.Identifier"));
    ASSERT_TRUE(SetStream(folder, "user.f"));
    // Byte order puts "Z" (0x5A) before "x" (0x78), and "user.x" before the longer "user.xy".
    std::vector<std::string> fileStreams = {"user.Zone.Identifier", "user.x", "user.xy"};
    // Being root may not be enough to set trusted.*, so the name is expected only once it was set.
    // It goes to the front because "t" sorts before "u".
    if (::geteuid() == 0 && SetStream(file, "trusted.t"))
        fileStreams.insert(fileStreams.begin(), "trusted.t");
    std::vector<std::string> manyStreams;
    // Makes 25 names of 55 bytes; with their closing NULs the kernel's list takes 25 * 56 = 1400
    // bytes. They are made in sorted order, a to y.
    for (char c = 'a'; c < 'a' + 25; ++c) {
        manyStreams.push_back("user." + std::string(50, c));
        ASSERT_TRUE(SetStream(many, manyStreams.back())) << std::strerror(errno);
    }

    for (const StreamLookup lookup : kLookups) {
        EXPECT_EQ(ListNamedStreams(file, lookup), fileStreams);
        EXPECT_EQ(ListNamedStreams(folder, lookup), std::vector<std::string>{"user.f"});
        EXPECT_EQ(ListNamedStreams(folder + "/", lookup), std::vector<std::string>{"user.f"});
        EXPECT_EQ(ListNamedStreams(many, lookup), manyStreams);
    }
}

// A symlink's streams are its own, never its target's; a symlinked folder on the way is refused,
// and so is a path that is gone.
TEST(NamedStreams, NeverFollowsASymlink) {
    TempDir dir;
    const std::string target = dir.file("real/file");
    WriteFile(target, "t");
    MakeSymlink(target, dir.file("link"));
    MakeSymlink(dir.file("real"), dir.file("linked"));
    if (!SetStream(target, "user.target")) {
        GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes ("
                     << std::strerror(errno) << ")";
    }

    const std::vector<std::pair<std::string, int>> refused = {
        {dir.file("linked/file"), platform::kCauseInvalidFile},
        {dir.file("gone"), platform::kCauseFileNotFound},
    };
    for (const StreamLookup lookup : kLookups) {
        // Following the link would show up here as "user.target".
        EXPECT_TRUE(ListNamedStreams(dir.file("link"), lookup).empty());
        for (const auto& [path, cause] : refused) {
            try {
                ListNamedStreams(path, lookup);
                ADD_FAILURE() << path << " gave streams";
            } catch (const platform::FileError& error) {
                EXPECT_EQ(error.cause(), cause) << path;
                EXPECT_EQ(error.path(), path);
            }
        }
    }
}
