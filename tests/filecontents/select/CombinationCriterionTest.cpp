/*
 * Runs CombinationCriterion over a table of choices and file facts, checking both the verdict and
 * whether the file was read. The candidates name files that do not exist, so a read gives itself
 * away by a "Couldn't check" message in the ScriptedPrompter. Each row begins with choices that
 * pass an ordinary file and changes only what it is about, so the changed group decides the
 * outcome.
 */
#include "filecontents/select/CombinationCriterion.h"

#include "CandidateFiles.h"
#include "platform/FileFacts.h"
#include "support/ScriptedPrompter.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace filecontents;
using namespace testsupport;

namespace {

// Seconds since 1970 for 10:00 UTC on that day. It is the last write time of each GoneFile, so a
// limit of 9999 passes it and one of January 2004 does not.
constexpr int64_t kMarch5th2004At10 = 1078480800;

// Choices that let every non-empty file modified before 9999 through.
AddCriteria PassAll() {
    AddCriteria c;
    c.sizeTest = SizeTest::LargerThan;
    c.sizeFirst = 0;
    c.timeKind = TimeKind::Modified;
    c.timeTest = TimeTest::Before;
    c.firstMoment = {9999, 12, 31, 23, 59, 59};
    c.extension = "*";
    c.attributes.any = true;
    // With wholeWord off, this text passes a file without opening it; the first row relies on that
    // by expecting no message. Turning wholeWord on makes it a real search.
    c.text = "*";
    return c;
}

// A file the walk met that is gone by the time it is read, so any read is told of.
struct GoneFile {
    // The candidate is built from the member path, not from the parameter, because it refers to
    // that string. So path has to be declared first, and a copied GoneFile would hold a candidate
    // that still refers to the path of the object it was copied from.
    explicit GoneFile(std::string path_, uint64_t size = 100, uint32_t mode = 0100644)
        : path(std::move(path_)), candidate(MissingCandidate(path, size)) {
        candidate.mode = mode;
        candidate.lastWrite = platform::FileTimeFromUnix(kMarch5th2004At10, 0);
    }
    std::string path;
    Candidate candidate;
};

} // namespace

TEST(CombinationCriterion, EveryGroupAppliesAndOnlyFilesPassingTheFactsAreRead) {
    // The tail of the message for a file that cannot be found; the row's path goes in front of it.
    const std::string told = "\nReason: FileNotFound.";
    struct Case {
        const char* what;
        // Applied to a fresh PassAll(), so a row states only its difference from choices that let
        // the file through.
        std::function<void(AddCriteria&)> choose;
        std::string path;
        uint64_t size;
        uint32_t mode;
        uint32_t attributes;
        Verdict verdict;
        bool readAndTold; // "Couldn't check" for the gone file
    };
    const auto none = [](AddCriteria&) {};
    const Case cases[] = {
        {"pass-all values", none, "/d/a.txt", 100, 0100644, platform::attr::kNormal, Verdict::Match,
         false},
        {"the size group has no pass-all value", none, "/d/a.txt", 0, 0100644,
         platform::attr::kNormal, Verdict::NoMatch, false},
        {"time before a moment the file is not before",
         [](AddCriteria& c) { c.firstMoment = {2004, 1, 1, 0, 0, 0}; }, "/d/a.txt", 100, 0100644,
         platform::attr::kNormal, Verdict::NoMatch, false},
        {"an empty extension wants files without one", [](AddCriteria& c) { c.extension = ""; },
         "/d/a.txt", 100, 0100644, platform::attr::kNormal, Verdict::NoMatch, false},
        {"no attribute box: only files without attributes",
         [](AddCriteria& c) { c.attributes.any = false; }, "/d/a.txt", 100, 0100644,
         platform::attr::kReadOnly, Verdict::NoMatch, false},
        {"\"*\" as a whole word is searched for", [](AddCriteria& c) { c.wholeWord = true; },
         "/d/a.txt", 100, 0100644, platform::attr::kNormal, Verdict::NoMatch, true},
        {"a text is searched for in a file the facts pass",
         [](AddCriteria& c) { c.text = "needle"; }, "/d/a.txt", 100, 0100644,
         platform::attr::kNormal, Verdict::NoMatch, true},
        {"a file the size rejects is not read",
         [](AddCriteria& c) {
             // Both the text and the communicate test would need the contents. The size of 100 is
             // not smaller than 50, so the file must be turned down before either of them opens
             // it.
             c.text = "needle";
             c.communicate = true;
             c.sizeTest = SizeTest::SmallerThan;
             c.sizeFirst = 50;
         },
         "/d/a.dll", 100, 0100644, platform::attr::kNormal, Verdict::NoMatch, false},
        {"a file the extension rejects is not read",
         [](AddCriteria& c) {
             c.text = "needle";
             c.extension = "TXT";
         },
         "/d/a.dll", 100, 0100644, platform::attr::kNormal, Verdict::NoMatch, false},
        {"cookie index files are a group of their own",
         [](AddCriteria& c) { c.cookieIndex = true; }, "/d/index.dat", 100, 0100644,
         platform::attr::kNormal, Verdict::Match, false},
        {"with their case", [](AddCriteria& c) { c.cookieIndex = true; }, "/d/INDEX.DAT", 100,
         0100644, platform::attr::kNormal, Verdict::NoMatch, false},
        {"and joined to the abilities by \"and\"",
         [](AddCriteria& c) { c.cookieIndex = c.coreSystem = true; }, "/d/index.dat", 100, 0100644,
         platform::attr::kNormal, Verdict::NoMatch, false},
        {"core system alone decides from the path", [](AddCriteria& c) { c.coreSystem = true; },
         "/usr/bin/tool", 100, 0100755, platform::attr::kNormal, Verdict::Match, false},
        {"outside the system folders", [](AddCriteria& c) { c.coreSystem = true; }, "/home/tool",
         100, 0100755, platform::attr::kNormal, Verdict::NoMatch, false},
        {"either ability passes the group, and both tests run: read when core system holds",
         [](AddCriteria& c) { c.coreSystem = c.communicate = true; }, "/usr/bin/tool", 100, 0100755,
         platform::attr::kNormal, Verdict::Match, true},
        {"else the program file is read for the names",
         [](AddCriteria& c) { c.coreSystem = c.communicate = true; }, "/home/tool", 100, 0100755,
         platform::attr::kNormal, Verdict::NoMatch, true},
        {"no ability box lets every file through", none, "/home/tool", 100, 0100755,
         platform::attr::kNormal, Verdict::Match, false},
    };
    for (const Case& c : cases) {
        // Built anew for each row, or one row's choices would leak into the next.
        AddCriteria criteria = PassAll();
        c.choose(criteria);
        GoneFile file(c.path, c.size, c.mode);
        // The GoneFile constructor takes no attributes, so they are set here, before the criterion
        // sees the candidate.
        file.candidate.attributes = c.attributes;
        ScriptedPrompter prompter;
        const CriterionContext context{&prompter, true, {}, nullptr};
        EXPECT_EQ(CombinationCriterion(criteria)(file.candidate, context), c.verdict) << c.what;
        // The whole list of messages is compared, so a row that reads must tell of it exactly once
        // and a row that does not must stay silent. A verdict alone would not show this: the text
        // search gives NoMatch for the missing file, the same as a rejection by size.
        const std::vector<std::string> expected =
            c.readAndTold ? std::vector<std::string>{"Couldn't check " + c.path + told}
                          : std::vector<std::string>{};
        EXPECT_EQ(prompter.texts(), expected) << c.what;
    }
}
