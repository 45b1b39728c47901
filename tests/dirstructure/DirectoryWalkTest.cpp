#include "dirstructure/DirectoryWalk.h"

#include "platform/MountTable.h"
#include "support/ChildProcess.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using dirstructure::DirectoryWalkSink;
using dirstructure::WalkDirectoryStructure;
using testsupport::MakeDirs;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Every event as one line, the fixture's folder written "R".
class RecordingSink : public DirectoryWalkSink {
public:
    explicit RecordingSink(std::string base, size_t stopAt = SIZE_MAX)
        : base_(std::move(base)), stopAt_(stopAt) {}

    bool stopRequested() override { return ++polls_ > stopAt_; }
    void driveStarted(const std::string& mountPoint) override { add("drive " + mountPoint); }
    void file(const std::string& path) override { add("file " + path); }
    void folder(const std::string& path) override { add("folder " + path); }
    void stream(const std::string& owner, const std::string& name) override {
        add("stream " + owner + " " + name);
    }
    void streamsUnreadable(const platform::FileError& error) override {
        add("unreadable " + error.path());
    }

    std::vector<std::string> lines;

private:
    void add(std::string line) {
        for (size_t at; (at = line.find(base_)) != std::string::npos;)
            line.replace(at, base_.size(), "R");
        lines.push_back(std::move(line));
    }

    std::string base_;
    size_t stopAt_;
    size_t polls_ = 0;
};

// A mount table naming the given points with their file system types.
platform::MountTable Mounts(const std::vector<std::pair<std::string, std::string>>& points) {
    std::string text;
    int id = 1;
    for (const auto& [point, type] : points) {
        text += std::to_string(id) + " 0 8:" + std::to_string(id) + " / " + point + " rw - " +
                type + " /dev/x rw\n";
        ++id;
    }
    return platform::MountTable::Parse(text);
}

bool SetStream(const std::string& path, const std::string& name) {
    return ::lsetxattr(path.c_str(), name.c_str(), "v", 1, 0) == 0;
}

} // namespace

// The walk on a tree that shows each rule: a file as the root's first entry, two folders at the
// root, a twelve-level chain and a sibling after it, dot files walked, a symlink to a folder and a
// FIFO handed on as files, a 250-byte name, a mount inside the drive walked as a drive of its own
// and a pseudo file system listed where it stands, and the run's own file left out.
TEST(DirectoryWalk, WalksEveryDriveInOrderWithItsFoldersAfterItsFiles) {
    TempDir dir;
    const std::string r = dir.file("root");
    const std::string longName(250, 'n');
    WriteFile(r + "/a.txt", "a");
    WriteFile(r + "/.profile", "p");
    WriteFile(r + "/.cache/x", "x");
    WriteFile(r + "/b/f", "f");
    std::string chain = r + "/c";
    for (int level = 1; level <= 12; ++level)
        chain += "/" + std::to_string(level);
    WriteFile(chain + "/deep", "d");
    WriteFile(r + "/d/g", "g");
    WriteFile(r + "/" + longName, "l");
    testsupport::MakeSymlink(r + "/b", r + "/link");
    testsupport::MakeFifo(r + "/fifo");
    WriteFile(r + "/m/inner", "i");
    WriteFile(r + "/proc/status", "s");
    WriteFile(r + "/own", "o");

    platform::WalkOptions options;
    options.skipPath(r + "/own");
    RecordingSink sink(r);
    EXPECT_TRUE(WalkDirectoryStructure(
        Mounts({{r + "/proc", "proc"}, {r + "/m", "ext4"}, {r, "ext4"}}), options, sink));

    std::vector<std::string> expected = {"drive R",         "file R/.profile", "file R/a.txt",
                                         "file R/fifo",     "file R/link",     "file R/" + longName,
                                         "file R/.cache/x", "file R/b/f"};
    std::string deep = "R/c";
    for (int level = 1; level <= 12; ++level)
        deep += "/" + std::to_string(level);
    expected.push_back("file " + deep + "/deep");
    expected.push_back("file R/d/g");
    expected.push_back("folder R/.cache");
    expected.push_back("folder R/b");
    std::string folder = "R/c";
    expected.push_back("folder " + folder);
    for (int level = 1; level <= 12; ++level)
        expected.push_back("folder " + (folder += "/" + std::to_string(level)));
    expected.push_back("folder R/d");
    expected.push_back("folder R/m");
    expected.push_back("folder R/proc");
    expected.push_back("drive R/m");
    expected.push_back("file R/m/inner");
    EXPECT_EQ(sink.lines, expected);
}

// A stop ends the whole walk where it is asked for: no further entry, no folders of the drive and
// no further drive.
TEST(DirectoryWalk, StopEndsTheWholeWalk) {
    TempDir dir;
    const std::string r = dir.file("root");
    WriteFile(r + "/a", "a");
    WriteFile(r + "/b", "b");
    WriteFile(r + "/sub/c", "c");
    WriteFile(r + "/sub/m/d", "d");
    const platform::MountTable mounts = Mounts({{r, "ext4"}, {r + "/sub/m", "ext4"}});

    // Polls: before the drive, then before each entry (a, b, sub, sub/c, sub/m).
    const std::vector<std::pair<size_t, std::vector<std::string>>> cases = {
        {0, {}},
        {1, {"drive R"}},
        {2, {"drive R", "file R/a"}},
        {4, {"drive R", "file R/a", "file R/b"}},
    };
    for (const auto& [stopAt, expected] : cases) {
        RecordingSink sink(r, stopAt);
        EXPECT_FALSE(WalkDirectoryStructure(mounts, {}, sink)) << stopAt;
        EXPECT_EQ(sink.lines, expected) << stopAt;
    }
}

// The root's streams are recorded under the root's path ending in "/", before the first folder's,
// which are recorded too; a drive without folders keeps its root's; a file's follow its line.
TEST(DirectoryWalk, RootFolderAndFileStreamsFollowTheirOwners) {
    TempDir dir;
    const std::string r = dir.file("root");
    const std::string bare = dir.file("bare");
    WriteFile(r + "/file", "f");
    MakeDirs(r + "/first");
    MakeDirs(r + "/second");
    MakeDirs(bare);
    if (!SetStream(r, "user.root")) {
        GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes ("
                     << std::strerror(errno) << ")";
    }
    ASSERT_TRUE(SetStream(r + "/file", "user.b") && SetStream(r + "/file", "user.a"));
    ASSERT_TRUE(SetStream(r + "/first", "user.first"));
    ASSERT_TRUE(SetStream(r + "/second", "user.second"));
    ASSERT_TRUE(SetStream(bare, "user.bare"));

    RecordingSink sink(dir.path());
    EXPECT_TRUE(WalkDirectoryStructure(Mounts({{r, "ext4"}, {bare, "ext4"}}), {}, sink));
    EXPECT_EQ(sink.lines, (std::vector<std::string>{
                              "drive R/bare",
                              "stream R/bare/ user.bare",
                              "drive R/root",
                              "file R/root/file",
                              "stream R/root/file user.a",
                              "stream R/root/file user.b",
                              "stream R/root/ user.root",
                              "folder R/root/first",
                              "stream R/root/first user.first",
                              "folder R/root/second",
                              "stream R/root/second user.second",
                          }));
}

// Runs as root in CI, so the unreadable folder is walked by a child that has dropped to nobody:
// it is listed, counts as empty, and the walk goes on after it.
TEST(DirectoryWalk, UnreadableFolderIsListedAndCountsAsEmpty) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to drop to a user the folder refuses";
    TempDir dir;
    const std::string r = dir.file("root");
    WriteFile(r + "/open/f", "f");
    WriteFile(r + "/shut/secret", "s");
    WriteFile(r + "/z", "z");
    for (const std::string& path : {dir.path(), r, r + "/open"})
        ::chmod(path.c_str(), 0755);
    ::chmod((r + "/open/f").c_str(), 0644);
    ::chmod((r + "/z").c_str(), 0644);
    ::chmod((r + "/shut").c_str(), 0700);
    const auto lines = testsupport::LinesAsNobody([&]() -> std::optional<std::vector<std::string>> {
        RecordingSink sink(r);
        if (!WalkDirectoryStructure(Mounts({{r, "ext4"}}), {}, sink))
            return std::nullopt;
        return sink.lines;
    });
    ASSERT_TRUE(lines) << "could not drop to nobody, or the walk stopped";
    EXPECT_EQ(*lines, (std::vector<std::string>{"drive R", "file R/z", "file R/open/f",
                                                "folder R/open", "folder R/shut"}));
}
