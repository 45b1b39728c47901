#include "StoreFixture.h"
#include "filecontents/select/AbilityTests.h"
#include "filecontents/select/TextSearch.h"
#include "support/FailingRead.h"
#include "support/TmpfsMount.h"
#include "ui/FailureText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filecontents;
using namespace testsupport;

namespace {

// A sparse file: only its last bytes are written.
bool MakeSparseFile(const std::string& path, uint64_t size, std::string_view tail) {
    const platform::UniqueFd fd = platform::CreateExclusive(path);
    return ::ftruncate(fd.get(), off_t(size)) == 0 &&
           ::pwrite(fd.get(), tail.data(), tail.size(), off_t(size - tail.size())) ==
               ssize_t(tail.size());
}

// The tree both commands are run on, on a tmpfs where one can be mounted so that a file over
// 4 GiB costs nothing: dot files, a FIFO, a symlink to an executable, a file whose reads are
// refused and one shorter than the text.
struct ContentTree {
    explicit ContentTree(const std::string& tree) : mount(tree, "size=64m") {
        WriteFile(tree + "/notes.txt", "Meeting notes: the needle is here.\n");
        WriteFile(tree + "/.profile", "export PATH # needle");
        WriteFile(tree + "/bin/tool", std::string("\x7F"
                                                  "ELF\0\0 gethostbyname\0 needle",
                                                  29));
        ::chmod((tree + "/bin/tool").c_str(), 0755);
        MakeSymlink(tree + "/bin/tool", tree + "/bin/link");
        MakeFifo(tree + "/fifo");
        WriteFile(tree + "/refused.exe", "needle and ws2_32.dll");
        WriteFile(tree + "/short", "ne");
        WriteFile(tree + "/cache/index.dat", "cookie data");
        WriteFile(tree + "/lib/libplain.so.2", "no library names in here");
        // Read to its end by the contents test, and holding nothing it looks for.
        if (mount.mounted())
            MakeSparseFile(tree + "/huge", (uint64_t(1) << 32) + 5, "end");
    }
    TmpfsMount mount;
};

std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

TEST(ContentCriteriaAdd, ThePrescanCountsWhatTheAddAddsAndTheCopiesRestore) {
    AddCriteria contents;
    contents.text = "NEEDLE";
    contents.textOnly = false;
    AddCriteria abilities;
    abilities.communicate = abilities.coreSystem = abilities.cookieIndex = true;
    const struct {
        const char* name;
        CandidateTest test;
        std::vector<std::string> added;                        // below the tree
        std::vector<std::pair<std::string, std::string>> told; // couldn't check: file, cause
    } cases[] = {
        {"contents",
         ContentsTestOf(contents),
         {"/.profile", "/notes.txt", "/bin/tool"},
         {{"/fifo", "InvalidFile."},
          {"/refused.exe", "AccessDenied."},
          {"/bin/link", "InvalidFile."}}},
        {"abilities",
         AbilitiesTestOf(abilities),
         {"/bin/tool", "/cache/index.dat"},
         {{"/refused.exe", "AccessDenied."}, {"/bin/link", "InvalidFile."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        f.settings.storageText = "P";
        const ContentTree tree(f.tree);
        const FailingRead refused(f.tree + "/refused.exe", EACCES);
        f.command.criterion.require(c.test, TestCost::Contents);
        std::vector<std::string> expected;
        uint64_t bytes = 0;
        for (const std::string& name : c.added) {
            expected.push_back(f.tree + name);
            bytes += ReadFile(f.tree + name).size();
        }
        std::vector<std::string> told;
        for (const auto& [file, cause] : c.told)
            told.push_back(ui::CouldntText("check", f.tree + file, cause));

        const AddRequest request = f.prescan(f.tree, true);
        ASSERT_FALSE(request.cancelled);
        EXPECT_EQ(request.filesToAdd, int64_t(expected.size()));
        EXPECT_EQ(request.bytesToAdd, bytes);
        EXPECT_EQ(f.prompter.texts(), told);

        f.prompter.clear();
        const AddOutcome outcome = f.run(request);
        EXPECT_EQ(outcome.end, AddEnd::Finished);
        EXPECT_EQ(outcome.filesAdded, int64_t(expected.size()));
        EXPECT_EQ(Sorted(f.listedPaths()), Sorted(expected));
        // The add goes through the files the pre-scan counted without testing them again, so
        // what the test told is not told twice.
        for (const std::string& text : told)
            EXPECT_FALSE(f.prompter.sawText(text)) << text;
        for (const std::string& path : expected)
            EXPECT_EQ(f.restore(path), ReadFile(path)) << path;
    }
}

// The contents test of a file "huge" large enough to be read for many pump intervals, which
// presses Cancel at the first poll inside its scan and remembers what the scan answered.
struct CancelInsideScan {
    std::atomic<bool> scanning{false};
    std::atomic<int> hugeVerdict{-1};

    CandidateTest test(const AddCriteria& criteria) {
        return [this, contents = ContentsTestOf(criteria)](const Candidate& file,
                                                           const CriterionContext& context) {
            scanning = file.name == "huge";
            const Verdict verdict = contents(file, context);
            if (file.name == "huge")
                hugeVerdict = int(verdict);
            scanning = false;
            return verdict;
        };
    }
};

TEST(ContentCriteriaAdd, ACancelInsideAScanEndsThePrescanAndTheAdd) {
    AddCriteria contents;
    contents.text = "needle";
    contents.textOnly = false;
    for (const ui::Answer keep : {ui::Answer::Yes, ui::Answer::No}) {
        SCOPED_TRACE(keep == ui::Answer::Yes ? "keep" : "drop");
        StoreFixture f;
        const TmpfsMount mount(f.tree, "size=16m");
        if (!mount.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here for a large sparse file";
        WriteFile(f.tree + "/a", "a needle");
        ASSERT_TRUE(MakeSparseFile(f.tree + "/huge", uint64_t(8) << 30, "needle"));
        CancelInsideScan scan;
        f.command.criterion.require(scan.test(contents), TestCost::Contents);

        f.search.onPump = [&] {
            if (scan.scanning)
                f.search.pressCancel();
        };
        EXPECT_TRUE(f.prescan(f.tree).cancelled);
        EXPECT_EQ(scan.hugeVerdict, int(Verdict::Cancelled));

        AddRequest request; // as the pre-scan would have left it without the Cancel
        request.cancelled = false;
        request.location = f.tree + "/";
        request.filesToAdd = 2;
        request.bytesToAdd = 8 + (uint64_t(8) << 30);
        scan.hugeVerdict = -1;
        f.window.onPump = [&] {
            if (scan.scanning)
                f.window.pressCancel();
        };
        f.prompter.queue(keep);
        const AddOutcome outcome = f.run(request);
        EXPECT_EQ(scan.hugeVerdict, int(Verdict::Cancelled));
        EXPECT_EQ(outcome.end,
                  keep == ui::Answer::Yes ? AddEnd::CancelledKept : AddEnd::CancelledDropped);
        EXPECT_EQ(f.prompter.texts().back(), kKeepQuestion);
        // Kept: at most what was listed before the Cancel, never the file being searched.
        const std::vector<std::string> kept = f.listedPaths();
        EXPECT_LE(kept.size(), keep == ui::Answer::Yes ? 1u : 0u);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), f.tree + "/huge"), 0);
    }
}
