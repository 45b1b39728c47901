#include "platform/CanonicalPath.h"

#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;
using namespace testsupport;

namespace {

struct SpellingCase {
    std::string given;    // "@" stands for the fixture root
    std::string expected; // empty: refused with err
    int err = 0;
};

std::string Expand(std::string text, const std::string& root) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
        text.replace(at, 1, root);
    return text;
}

// A tree, a symlink to it, a symlink into it and a file with a symlink beside it.
struct SpellingFixture {
    TempDir dir;
    std::string root = std::filesystem::canonical(dir.path()).string();

    SpellingFixture() {
        WriteFile(root + "/tree/sub/file", "x");
        MakeDirs(root + "/x");
        MakeSymlink(root + "/tree", root + "/link");
        MakeSymlink("tree/sub", root + "/inner");
        MakeSymlink("file", root + "/tree/sub/filelink");
    }

    using Canonical = std::function<std::optional<std::string>(const std::string&, int*)>;
    void check(const std::vector<SpellingCase>& cases, const Canonical& canonical) const {
        for (const SpellingCase& c : cases) {
            SCOPED_TRACE(c.given);
            int err = 0;
            const std::optional<std::string> got = canonical(Expand(c.given, root), &err);
            if (c.expected.empty()) {
                EXPECT_FALSE(got) << *got;
                EXPECT_EQ(err, c.err);
            } else {
                EXPECT_EQ(got.value_or("(refused)"), Expand(c.expected, root));
            }
        }
    }
};

} // namespace

TEST(CanonicalPath, EverySpellingOfAFolderGivesOnePath) {
    SpellingFixture f;
    f.check(
        {
            {"@/tree", "@/tree"},
            {"@/tree/", "@/tree"},
            {"@//tree/./", "@/tree"},
            {"@/x/../tree", "@/tree"},
            {"@/tree/sub/..", "@/tree"},
            {"@/link", "@/tree"},
            {"@/link/sub/", "@/tree/sub"},
            // ".." after a symlinked folder leaves the folder it points to, as the system does.
            {"@/inner/..", "@/tree"},
            {"/", "/"},
            {"//", "/"},
            {"@/tree/sub/file", "", ENOTDIR},
            {"@/missing", "", ENOENT},
            {"tree", "", EINVAL},
            {"", "", EINVAL},
        },
        [](const std::string& path, int* err) { return CanonicalFolder(path, err); });
}

TEST(CanonicalPath, AnEntryKeepsItsOwnNameAndLosesItsFolderSpelling) {
    SpellingFixture f;
    const std::vector<SpellingCase> cases = {
        {"@/tree/sub/file", "@/tree/sub/file"},
        {"@//link/./sub/file", "@/tree/sub/file"},
        {"@/inner/file", "@/tree/sub/file"},
        {"@/tree/x/../sub/file", "", ENOENT},
        {"@/x/../tree/sub/file", "@/tree/sub/file"},
        // A symlink is the entry itself: its folder is resolved, the link never followed.
        {"@/link/sub/filelink", "@/tree/sub/filelink"},
        {"@/inner", "@/inner"},
        {"@/tree/sub/not-yet", "@/tree/sub/not-yet"},
        {"@/link/sub/..", "@/tree"},
        {"@/missing/file", "", ENOENT},
        {"file", "", EINVAL},
    };
    f.check(cases, [](const std::string& path, int* err) { return CanonicalEntryPath(path, err); });
    // Twice through one cache: a folder resolved once answers the same, failures included.
    CanonicalFolderCache cache;
    for (int round = 0; round < 2; ++round)
        f.check(cases, [&](const std::string& path, int* err) {
            return CanonicalEntryPath(path, err, &cache);
        });
}
