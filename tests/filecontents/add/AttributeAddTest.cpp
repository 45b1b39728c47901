#include "AddFixture.h"
#include "filecontents/add/CriteriaCommands.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filecontents;
using namespace testsupport;

namespace {

// Marks a file not to be dumped, which is its not-indexed attribute; false where the file system
// keeps no such flag.
bool SetNoDump(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= FS_NODUMP_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0)
        ::close(fd);
    return set;
}

} // namespace

// The pre-scan counts exactly what the add then takes, box by box, on one tree of files whose
// attribute words differ: dot files are hidden, files nobody may write read-only, a FIFO has no
// attributes and a symlink is a reparse point.
TEST(AttributeAdd, ThePrescanCountsWhatTheAddAdds) {
    const auto tree = [](AddFixture& f) {
        WriteFile(f.tree + "/plain", "plain");
        WriteFile(f.tree + "/ro", std::string(300, 'r'));
        WriteFile(f.tree + "/.dot", "dot");
        WriteFile(f.tree + "/.dotro", std::string(70, 'd'));
        WriteFile(f.tree + "/sub/deep", std::string(1000, 'x'));
        WriteFile(f.tree + "/sub/listed", "listed");
        ::chmod((f.tree + "/ro").c_str(), 0444);
        ::chmod((f.tree + "/.dotro").c_str(), 0444);
        MakeFifo(f.tree + "/sub/fifo");
        MakeSymlink(f.tree + "/plain", f.tree + "/sub/link");
    };
    {
        TempDir probe;
        WriteFile(probe.file("probe"), "p");
        if (!SetNoDump(probe.file("probe")))
            GTEST_SKIP() << "the temporary folder's file system keeps no no-dump flag";
    }
    // The dialog first comes up with every box clear.
    EXPECT_EQ(AttributesCommand().presets, AddCriteria{});
    using A = AttributeChoice;
    struct Case {
        const char* name;
        std::vector<bool A::*> boxes;
        std::vector<std::string> added;   // below the tree
        std::vector<std::string> refused; // counted, but never opened: "Couldn't add"
    };
    const std::vector<Case> cases = {
        {"no box", {}, {"/plain", "/sub/deep"}, {"/sub/fifo"}},
        {"hidden", {&A::hidden}, {"/.dot"}, {}},
        {"read-only plus", {&A::readOnlyPlus}, {"/.dotro", "/ro"}, {}},
        {"read-only and hidden", {&A::readOnly, &A::hidden}, {"/.dot", "/.dotro", "/ro"}, {}},
        {"any",
         {&A::any},
         {"/.dot", "/.dotro", "/plain", "/ro", "/sub/deep", "/sub/nodump"},
         {"/sub/fifo", "/sub/link"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddFixture f;
        tree(f);
        WriteFile(f.tree + "/sub/nodump", "n");
        ASSERT_TRUE(SetNoDump(f.tree + "/sub/nodump"));
        AddCriteria criteria;
        for (bool A::*box : c.boxes)
            criteria.attributes.*box = true;
        f.command = AttributesCommand().commandFor(criteria);
        // A file with no attributes is listed already: the boxes that take it count it apart.
        platform::FileFacts listedFacts;
        listedFacts.size = 6;
        WriteFile(f.database, filecontents::FormatEntryLine(filecontents::MakeFileContentsEntry(
                                  f.tree + "/sub/listed", std::string(32, '0'), listedFacts)) +
                                  "\r\n");
        const bool takesListed = c.boxes.empty() || c.boxes.front() == &A::any;

        const AddOutcome outcome = f.expectAddsWhatItCounts(c.added, c.refused);
        EXPECT_EQ(outcome.filesListed, takesListed ? 1 : 0);
        std::vector<std::string> expected{f.tree + "/sub/listed"};
        for (const std::string& name : c.added)
            expected.push_back(f.tree + name);
        EXPECT_THAT(f.paths(), testing::UnorderedElementsAreArray(expected));
    }
}
