#include "platform/PathResolver.h"

#include "platform/FileError.h"
#include "platform/SafeFile.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;
using testsupport::MakeDirs;
using testsupport::MakeSymlink;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// a/b/c/file is real; every link below stands for a folder (or the file) on that path.
struct Tree {
    TempDir dir;
    std::string root = dir.path();
    Tree() {
        WriteFile(root + "/a/b/c/file", "real");
        WriteFile(root + "/elsewhere/file", "other");
        MakeSymlink(root + "/a", root + "/first");
        MakeSymlink("b", root + "/a/middle");
        MakeSymlink(root + "/elsewhere", root + "/a/b/last");
        MakeSymlink("file", root + "/a/b/c/final");
        MakeSymlink("/", root + "/a/slash");
    }
};

// The cause of reading the file at path; kCauseNone when read.
int CauseOf(const std::string& path, const std::function<void()>& read) {
    try {
        read();
        return kCauseNone;
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), path);
        return error.cause();
    }
}

// Reading path with the folder reached that way.
int CauseOfReading(const std::string& path, Resolution resolution) {
    return CauseOf(path, [&] {
        const ResolvedPath at = ResolveNoSymlinks(path, resolution);
        OpenRegularForReadIn(at.folder.get(), at.name, path);
    });
}

// Reading path with the folder reached through kept.
int CauseOfReadingKept(KeptFolder& kept, const std::string& path) {
    return CauseOf(path, [&] {
        const int folder = kept.resolve(path);
        OpenRegularForReadIn(folder, kept.name(), path);
    });
}

const struct {
    const char* path;
    int cause;
} kSymlinkCases[] = {
    {"/a/b/c/file", kCauseNone},
    {"/a//b/./c/file", kCauseNone},
    {"/a/b/../b/c/file", kCauseNone},
    {"/first/b/c/file", kCauseInvalidFile},
    {"/a/middle/c/file", kCauseInvalidFile},
    {"/a/b/last/file", kCauseInvalidFile},
    {"/a/b/c/final", kCauseInvalidFile},
    {"/a/slash/etc/hostname", kCauseInvalidFile},
    {"/a/middle/../b/c/file", kCauseInvalidFile},
    {"/a/missing/file", kCauseFileNotFound},
    {"/a/b/c/file/x", kCauseBadPath},
};

} // namespace

TEST(PathResolver, ASymlinkAtAnyLevelIsRefusedByBothResolutions) {
    Tree t;
    for (const Resolution resolution : {Resolution::Automatic, Resolution::ComponentWalk}) {
        for (const auto& c : kSymlinkCases) {
            SCOPED_TRACE(std::string(c.path) +
                         (resolution == Resolution::Automatic ? " kernel" : " walk"));
            EXPECT_EQ(CauseOfReading(t.root + c.path, resolution), c.cause);
        }
        // The symlinks themselves are folders only by their targets.
        EXPECT_THROW(OpenFolderNoSymlinks(t.root + "/a/slash", resolution), FileError);
        EXPECT_TRUE(OpenFolderNoSymlinks("/", resolution));
        EXPECT_EQ(ResolveNoSymlinks("/", resolution).name, ".");
        EXPECT_EQ(ResolveNoSymlinks(t.root + "/a/b/", resolution).name, "b");
    }
}

// A kept folder serves the paths in it; a path in any other folder is reached afresh, a symlink on
// its way refused, whichever folder was kept before it.
TEST(PathResolver, AKeptFolderServesItsOwnPathsAndNoOther) {
    Tree t;
    KeptFolder kept;
    for (const auto& c : kSymlinkCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CauseOfReadingKept(kept, t.root + "/a/b/c/file"), kCauseNone);
        EXPECT_EQ(CauseOfReadingKept(kept, t.root + c.path), c.cause);
    }
    // A folder that can't be reached leaves none kept, so it is never the last one's: "file" is in
    // a/b/c. The root's own name is ".".
    EXPECT_EQ(CauseOfReadingKept(kept, t.root + "/a/b/c/file"), kCauseNone);
    for (int again = 0; again < 2; ++again)
        EXPECT_EQ(CauseOfReadingKept(kept, t.root + "/a/missing/file"), kCauseFileNotFound);
    kept.resolve("/");
    EXPECT_EQ(kept.name(), ".");
    kept.resolve(t.root + "/a/b/");
    EXPECT_EQ(kept.name(), "b");
}

// Every operation that writes, removes or reads content refuses a path through a folder that was
// swapped for a symlink, and leaves the file the symlink leads to as it was.
TEST(PathResolver, NoFileOperationGoesThroughASymlinkedFolder) {
    Tree t;
    const std::string victim = t.root + "/elsewhere/file";
    const std::string through = t.root + "/a/b/last/file";
    const std::string real = t.root + "/a/b/c/file";
    const struct {
        const char* name;
        std::function<void()> operation;
    } cases[] = {
        {"read", [&] { ReadWholeFile(through); }},
        {"update", [&] { OpenRegularForUpdate(through); }},
        {"create", [&] { CreateExclusive(t.root + "/a/b/last/new"); }},
        {"stale create", [&] { CreateExclusive(through, /*removeStale=*/true); }},
        {"replace", [&] { AtomicReplaceContents(through, "written"); }},
        {"copy to", [&] { CopyFileAtomically(real, through); }},
        {"copy from", [&] { CopyFileAtomically(through, real); }},
        {"commit", [&] { CommitReplace(real, through); }},
        {"wipe", [&] { WipeFile(through); }},
        {"stat", [&] { Stat(through); }},
        {"rename", [&] { RenameFile(real, through); }},
        {"mode", [&] { ChangeMode(through, 0777); }},
        {"make folders", [&] { MakeFoldersNoSymlinks(t.root + "/a/b/last/new/deeper", 0700); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.operation();
            ADD_FAILURE() << "went through";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), kCauseInvalidFile);
        }
        EXPECT_EQ(ReadFile(victim), "other");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.root + "/elsewhere"),
                                std::filesystem::directory_iterator()),
                  1);
    }
    EXPECT_FALSE(RemoveIfExists(through));
    EXPECT_EQ(ReadFile(victim), "other");
    int err = 0;
    EXPECT_FALSE(TryStat(through, &err));
    EXPECT_EQ(err, ELOOP);

    // A tree is removed with its symlinks, never what they lead to (the link to "/" goes first:
    // a fault here must not cost the machine).
    ASSERT_TRUE(RemoveIfExists(t.root + "/a/slash"));
    RemoveTree(t.root + "/a");
    EXPECT_FALSE(TryStat(t.root + "/a"));
    EXPECT_EQ(ReadFile(victim), "other");
}

// A path longer than the system takes in one call is resolved folder by folder, and a symlink
// deep in it is still refused.
TEST(PathResolver, APathLongerThanTheSystemTakesIsWalked) {
    TempDir dir;
    const testsupport::DeepFolder deep = testsupport::MakeDeepFolders(dir.path(), 5000);
    ASSERT_EQ(::symlinkat("/", deep.fd.get(), "link"), 0);
    const std::string link = deep.path + "/link";
    for (const Resolution resolution : {Resolution::Automatic, Resolution::ComponentWalk}) {
        SCOPED_TRACE(resolution == Resolution::Automatic ? "kernel" : "walk");
        EXPECT_EQ(ResolveNoSymlinks(deep.path + "/f", resolution).name, "f");
        EXPECT_TRUE(OpenFolderNoSymlinks(deep.path, resolution));
        EXPECT_EQ(CauseOfReading(link + "/etc/hostname", resolution), kCauseInvalidFile);
    }
}
