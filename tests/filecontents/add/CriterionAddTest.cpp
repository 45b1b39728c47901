#include "AddFixture.h"
#include "filecontents/select/FactTests.h"
#include "platform/FileError.h"
#include "ui/FailureText.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace filecontents;
using namespace testsupport;

namespace {

std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string EntryLineOf(const std::string& path) {
    platform::FileFacts facts;
    facts.size = ReadFile(path).size();
    return database::FormatEntryLine(
        database::MakeFileContentsEntry(path, std::string(32, '0'), facts));
}

} // namespace

TEST(CriterionAdd, ThePrescanCountsWhatTheAddAdds) {
    const auto tree = [](AddFixture& f) {
        WriteFile(f.tree + "/small", "12");
        WriteFile(f.tree + "/.dotted", std::string(300, 'd'));
        WriteFile(f.tree + "/b.old/readme", std::string(150, 'r'));
        WriteFile(f.tree + "/b.old/listed", std::string(500, 'l'));
        WriteFile(f.tree + "/c/large", std::string(1000, 'x'));
        MakeFifo(f.tree + "/c/fifo");
    };
    AddCriteria larger;
    larger.sizeTest = SizeTest::LargerThan;
    larger.sizeFirst = 100;
    AddCriteria noExtension;
    noExtension.extension = "";
    struct Case {
        const char* name;
        CandidateTest test;
        std::vector<std::string> added; // below the tree
        // Met by the walk, counted by the pre-scan, but never opened: the add tells it cannot.
        std::vector<std::string> refused;
    };
    const Case cases[] = {
        {"larger than 100", SizeTestOf(larger), {"/.dotted", "/b.old/readme", "/c/large"}, {}},
        {"no extension",
         ExtensionTestOf(noExtension),
         {"/.dotted", "/small", "/b.old/readme", "/c/large"},
         {"/c/fifo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddFixture f;
        tree(f);
        f.command.criterion.require(c.test);
        // One file the test takes is listed already: counted apart and not added again.
        WriteFile(f.database, EntryLineOf(f.tree + "/b.old/listed") + "\r\n");
        const AddOutcome outcome = f.expectAddsWhatItCounts(c.added, c.refused);
        EXPECT_EQ(outcome.filesListed, 1);
        std::vector<std::string> expected{f.tree + "/b.old/listed"};
        for (const std::string& name : c.added)
            expected.push_back(f.tree + name);
        EXPECT_EQ(Sorted(f.paths()), Sorted(expected));
    }
}

TEST(CriterionAdd, WhatATestTellsIsShownInWalkOrderAndItsFileLeftOut) {
    AddFixture f;
    for (const char* name : {"a", "b", "c", "d"})
        WriteFile(f.tree + "/" + name, name);
    // Files "b" and "d" cannot be checked; the add's own thread shows why, between its files.
    f.command.criterion.require(
        [](const Candidate& file, const CriterionContext& context) {
            if (file.name == "b" || file.name == "d") {
                context.couldntCheck(file.path,
                                     platform::FileError(platform::kCauseAccessDenied, EACCES,
                                                         std::string(file.path)));
                return Verdict::NoMatch;
            }
            return Verdict::Match;
        },
        TestCost::Contents);
    const AddRequest request = f.prescan(f.tree, true);
    EXPECT_EQ(request.filesToAdd, 2);
    f.prompter.clear();
    f.settings.digestWorkers = 3;
    const AddOutcome outcome = f.run(request);
    EXPECT_EQ(outcome.filesAdded, 2);
    EXPECT_EQ(f.paths(), (std::vector<std::string>{f.tree + "/a", f.tree + "/c"}));
    const std::vector<std::string> texts = f.prompter.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], ui::CouldntText("check", f.tree + "/b", "AccessDenied."));
    EXPECT_EQ(texts[1], ui::CouldntText("check", f.tree + "/d", "AccessDenied."));
}

TEST(CriterionAdd, ACancelInsideATestEndsThePrescanAndTheAdd) {
    // A test that reads a long file, and sees the Cancel pressed meanwhile at one of its polls.
    const auto scanningB = [](const Candidate& file, const CriterionContext& context) {
        if (file.name != "b")
            return Verdict::Match;
        for (int poll = 0; poll < 1000; ++poll) {
            if (context.cancelRequested())
                return Verdict::Cancelled;
            ::usleep(2000);
        }
        ADD_FAILURE() << "the Cancel never reached the test";
        return Verdict::Match;
    };
    for (const ui::Answer keep : {ui::Answer::Yes, ui::Answer::No}) {
        AddFixture f;
        for (const char* name : {"a", "b", "c"})
            WriteFile(f.tree + "/" + name, name);
        f.command.criterion.require(scanningB, TestCost::Contents);
        f.search.onPump = [&f] {
            if (f.search.pumps() > 3)
                f.search.pressCancel();
        };
        EXPECT_TRUE(f.prescan(f.tree).cancelled);

        AddRequest request; // as a pre-scan without the Cancel would have left it
        request.cancelled = false;
        request.location = f.tree + "/";
        request.filesToAdd = 3;
        request.bytesToAdd = 3;
        f.window.onPump = [&f] { f.window.pressCancel(); };
        f.prompter.queue(keep);
        const AddOutcome outcome = f.run(request);
        EXPECT_EQ(outcome.end,
                  keep == ui::Answer::Yes ? AddEnd::CancelledKept : AddEnd::CancelledDropped);
        EXPECT_EQ(f.prompter.texts().back(), kKeepQuestion);
        const std::vector<std::string> kept = f.paths();
        EXPECT_LE(kept.size(), keep == ui::Answer::Yes ? 1u : 0u);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), f.tree + "/b"), 0);
    }
}
