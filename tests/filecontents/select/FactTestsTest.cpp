/*
 * Checks how files are chosen by size, time, extension and location, and how a Criterion chains
 * such tests. Most of the fact tests fill an AddCriteria, turn it into a callable test and apply
 * that to a Candidate built by hand, with a table of cases giving the expected verdicts; time
 * comparison and location are also checked by calling their functions directly. The Criterion
 * tests then cover the order in which chained tests run, and candidates that come from a directory
 * walk or from a stored list entry. Those last ones work on real files in a temporary directory,
 * because opening the contents depends on what is on disk at that moment.
 */
#include "filecontents/select/FactTests.h"

#include "filecontents/list/FileContentsEntry.h"
#include "platform/FileError.h"
#include "platform/Walker.h"
#include "support/FixtureTree.h"
#include "support/ScopedTimeZone.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace filecontents;
using namespace testsupport;

namespace {

// Runs a test with a default context, so the fact tests must reach their verdict from the
// candidate alone.
Verdict Apply(const CandidateTest& test, const Candidate& candidate) {
    return test(candidate, CriterionContext{});
}

// Gives a regular file with a fixed path and name. Callers overwrite the fields their test looks
// at, and a caller that changes the path has to change the name with it.
Candidate FileOfSize(uint64_t size) {
    Candidate c;
    c.path = "/d/f";
    c.name = "f";
    c.kind = platform::FileKind::Regular;
    c.size = size;
    return c;
}

constexpr int64_t kMarch5th2004At10 = 1078480800; // 5.3.2004 10:00:00 UTC

} // namespace

TEST(FactTests, SizeComparesTheWholeSizeWithUnsignedStrictBounds) {
    constexpr uint64_t k4GiB = 4294967296ULL;
    struct Case {
        uint64_t size;
        SizeTest test;
        int32_t first, second;
        bool matches;
    };
    // Bounds are strict on both sides, so Between 10 and 20 takes 11 to 19, and Between 10 and 11
    // takes nothing. Reversed bounds are not swapped: 15 fails Between 20 and 10. With
    // SizeTest::None nothing matches, even 50 with bounds 0 and 100. The size k4GiB + 5 has 5 as
    // its low 32 bits, so a comparison that cut the size down would wrongly find it equal to 5 and
    // smaller than 100.
    const Case cases[] = {
        {100, SizeTest::EqualTo, 100, 0, true},
        {100, SizeTest::LargerThan, 100, 0, false},
        {100, SizeTest::SmallerThan, 100, 0, false},
        {101, SizeTest::LargerThan, 100, 7, true}, // the unused second bound is ignored
        {99, SizeTest::SmallerThan, 100, 0, true},
        {10, SizeTest::Between, 10, 20, false},
        {11, SizeTest::Between, 10, 20, true},
        {19, SizeTest::Between, 10, 20, true},
        {20, SizeTest::Between, 10, 20, false},
        {15, SizeTest::Between, 20, 10, false},
        {10, SizeTest::Between, 10, 11, false},
        {11, SizeTest::Between, 10, 11, false},
        {0, SizeTest::SmallerThan, 0, 0, false},
        {0, SizeTest::LargerThan, 0, 0, false},
        {1, SizeTest::LargerThan, 0, 0, true},
        {0, SizeTest::EqualTo, 0, 0, true},
        // A file beyond 4 GiB is its whole size, not its low 32 bits.
        {k4GiB, SizeTest::EqualTo, 0, 0, false},
        {k4GiB + 5, SizeTest::EqualTo, 5, 0, false},
        {k4GiB + 5, SizeTest::SmallerThan, 100, 0, false},
        {k4GiB + 5, SizeTest::LargerThan, 100, 0, true},
        // The typed bounds are unsigned: -1 in the field's bits is 4294967295.
        {k4GiB + 5, SizeTest::LargerThan, -1, 0, true},
        {k4GiB - 2, SizeTest::SmallerThan, -1, 0, true},
        {k4GiB - 2, SizeTest::Between, 100, -1, true},
        {50, SizeTest::None, 0, 100, false},
    };
    for (const Case& c : cases) {
        AddCriteria criteria;
        criteria.sizeTest = c.test;
        criteria.sizeFirst = c.first;
        criteria.sizeSecond = c.second;
        EXPECT_EQ(Apply(SizeTestOf(criteria), FileOfSize(c.size)),
                  c.matches ? Verdict::Match : Verdict::NoMatch)
            << c.size << " test " << static_cast<int>(c.test) << " " << c.first << " " << c.second;
    }
}

TEST(FactTests, TimeComparesLocalCalendarFieldsToTheSecond) {
    // Must be in force before any comparison, since TimeMatches works in local time; with UTC the
    // typed moments agree with kMarch5th2004At10 whatever zone the machine uses.
    const ScopedTimeZone utc("UTC");
    const LocalMoment at10{2004, 3, 5, 10, 0, 0};
    const LocalMoment at11{2004, 3, 5, 11, 0, 0};
    const auto time = [](int64_t seconds, uint32_t nanoseconds = 0) {
        return platform::FileTimeFromUnix(seconds, nanoseconds);
    };
    struct Case {
        platform::FileTime time;
        TimeTest test;
        LocalMoment first, second;
        bool matches;
    };
    // Seconds are the finest unit compared: 10:00:00.9 is still At 10:00:00. Between excludes both
    // ends, so equal or reversed moments match nothing. The time 86400 - 7200 seconds earlier is 4
    // March 12:00, whose hour is later than 10 but whose day is earlier, so it counts as Before. A
    // FileTime of 10000000 is one second past the start of 1601, which means the value counts
    // steps of 100 nanoseconds from there.
    const Case cases[] = {
        {time(kMarch5th2004At10 - 1), TimeTest::Before, at10, {}, true},
        {time(kMarch5th2004At10), TimeTest::Before, at10, {}, false},
        {time(kMarch5th2004At10), TimeTest::After, at10, {}, false},
        {time(kMarch5th2004At10 + 1), TimeTest::After, at10, {}, true},
        {time(kMarch5th2004At10), TimeTest::At, at10, {}, true},
        {time(kMarch5th2004At10, 900000000), TimeTest::At, at10, {}, true}, // milliseconds
        {time(kMarch5th2004At10 + 1), TimeTest::At, at10, {}, false},
        {time(kMarch5th2004At10), TimeTest::Between, at10, at11, false},
        {time(kMarch5th2004At10 + 3600), TimeTest::Between, at10, at11, false},
        {time(kMarch5th2004At10 + 1), TimeTest::Between, at10, at11, true},
        {time(kMarch5th2004At10 + 1), TimeTest::Between, at10, at10, false},
        {time(kMarch5th2004At10 + 1), TimeTest::Between, at11, at10, false},
        // A field that differs decides, whatever the later fields say.
        {time(kMarch5th2004At10 - 86400 + 7200), TimeTest::Before, at10, {}, true},
        {time(kMarch5th2004At10), TimeTest::None, at10, {}, false},
        // "Indeterminate" matches no test.
        {platform::FileTime{}, TimeTest::Before, at10, {}, false},
        {platform::FileTime{}, TimeTest::After, {1601, 1, 1, 0, 0, 0}, {}, false},
        // The ends of the pickers' range, and both sides of 1970 and 2038.
        {platform::FileTime{10000000}, TimeTest::At, {1601, 1, 1, 0, 0, 1}, {}, true},
        {time(-1), TimeTest::At, {1969, 12, 31, 23, 59, 59}, {}, true},
        {time(2147483648LL), TimeTest::At, {2038, 1, 19, 3, 14, 8}, {}, true},
        {time(253402300799LL), TimeTest::At, {9999, 12, 31, 23, 59, 59}, {}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeMatches(c.time, c.test, c.first, c.second), c.matches)
            << c.time.value << " test " << static_cast<int>(c.test);
    }
}

TEST(FactTests, TimeTakesTheChosenKindInLocalTime) {
    // In a POSIX zone string the sign is reversed: CET-1 is one hour ahead of UTC, not behind.
    const ScopedTimeZone aheadOfUtc("CET-1");
    Candidate file = FileOfSize(1);
    // Created 23:30 UTC on 4 March, which is 00:30 on 5 March an hour ahead; modified a year on.
    file.creation = platform::FileTimeFromUnix(kMarch5th2004At10 - 10 * 3600 - 1800, 0);
    // 365 days later is 5 March 2005, 10:00 UTC, as 29 February 2004 has already passed. That is
    // 11:00 in local time, the moment typed in the loop below.
    file.lastWrite = platform::FileTimeFromUnix(kMarch5th2004At10 + 365 * 86400, 0);
    AddCriteria criteria;
    criteria.timeTest = TimeTest::At;
    criteria.firstMoment = {2004, 3, 5, 0, 30, 0};
    criteria.timeKind = TimeKind::Created;
    EXPECT_EQ(Apply(TimeTestOf(criteria), file), Verdict::Match);
    // TimeKind::None has to behave as Modified. Each pass first tries the creation moment, which
    // must fail, then the modification moment, which must match; the last line puts the creation
    // moment back so that the second pass starts from the same state.
    for (const TimeKind kind : {TimeKind::Modified, TimeKind::None}) {
        criteria.timeKind = kind;
        EXPECT_EQ(Apply(TimeTestOf(criteria), file), Verdict::NoMatch);
        criteria.firstMoment = {2005, 3, 5, 11, 0, 0};
        EXPECT_EQ(Apply(TimeTestOf(criteria), file), Verdict::Match);
        criteria.firstMoment = {2004, 3, 5, 0, 30, 0};
    }
}

TEST(FactTests, ExtensionIsTheFileNamesOwnAfterItsLastDot) {
    struct Case {
        const char* path;
        const char* typed;
        bool matches;
    };
    // Text typed all in upper or all in lower case matches the extension in whatever case the file
    // has it, but mixed text does not: Exe fails against a.exe. The typed text carries no dot, so
    // .TXT fails against x.TXT. Empty text picks files without an extension, including a name that
    // ends in a dot, while * takes files with or without one.
    const Case cases[] = {
        {"/d/a.exe", "EXE", true},
        {"/d/a.EXE", "EXE", true},
        {"/d/a.Exe", "EXE", true},
        {"/d/a.exe", "exe", true},
        {"/d/a.Exe", "exe", true},
        {"/d/a.exe", "Exe", false},
        {"/d/NOTES.TXT", "TXT", true},
        {"/d/NOTES.TXT", "txt", true},
        {"/d/notes.txt", "TXT", true},
        {"/d/Notes.Txt", "TXT", true},
        {"/d/readme", "", true},
        {"/d/list.", "", true},
        {"/d/.bashrc", "", true}, // a leading dot starts no extension
        {"/d/.bashrc", "BASHRC", false},
        {"/d/readme.txt", "", false},
        // A folder's dot never gives an extension.
        {"/d/b.old/readme", "", true},
        {"/d/b.old/readme", "OLD/README", false},
        {"/d/a.tar.gz", "GZ", true},
        {"/d/a.tar.gz", "TAR.GZ", false},
        {"/d/x.TXT", ".TXT", false},
        {"/d/a.B", "A/B", false},
        {"/d/readme", "*", true},
        {"/d/a.exe", "*", true},
        {"/d/a.\xc3\xa9", "\xc3\x89", false}, // case is ASCII only
        {"/d/a.\xc3\xa9", "\xc3\xa9", true},
    };
    for (const Case& c : cases) {
        AddCriteria criteria;
        criteria.extension = c.typed;
        Candidate file = FileOfSize(1);
        // Path and name are set together, as they would be for a real file; leaving the helper's
        // name "f" would make the two disagree.
        file.path = c.path;
        file.name = platform::BaseName(c.path);
        EXPECT_EQ(Apply(ExtensionTestOf(criteria), file),
                  c.matches ? Verdict::Match : Verdict::NoMatch)
            << c.path << " typed " << c.typed;
    }
}

TEST(FactTests, LocationTakesTheFolderAndWhatLiesBelowItWithCase) {
    struct Case {
        const char* path;
        const char* location;
        bool inside;
    };
    // A match must end at a folder boundary, with or without a closing slash on the location: /a/b
    // covers /a/b/c but not /a/bc or /a/b.txt. The location itself counts as inside when its path
    // has no closing slash. An empty location matches nothing, unlike *, and a relative one such
    // as a/b is not searched for within the path.
    const Case cases[] = {
        {"/a/b/c", "/a/b/", true},
        {"/a/b/c", "/a/b", true},
        {"/a/b/c/d", "/a/b/", true},
        {"/a/bc", "/a/b/", false},
        {"/a/bc", "/a/b", false},
        {"/a/b.txt", "/a/b", false},
        {"/A/b/c", "/a/b/", false},
        {"/a/b/", "/a/b/", false},
        {"/a/b", "/a/b", true},
        {"/a/b", "/a/b/", true},
        {"/srv/database/x", "/srv/data", false},
        {"/a", "/a/b/", false},
        {"/x", "/", true},
        {"/a/b/c", "*", true},
        {"/a/b\n/c", "/a/b\n/", true},
        {"/a/b/c", "a/b", false},
        {"/a/b/c", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InLocation(c.path, c.location), c.inside) << c.path << " in " << c.location;
}

TEST(Criterion, DecidesFromFactsBeforeAnyTestReadsTheFile) {
    std::vector<std::string> calls;
    // The name and verdict are copied into the returned test because it outlives this call; only
    // the shared log is held by reference.
    const auto recording = [&calls](std::string name, Verdict verdict) {
        return [&calls, name, verdict](const Candidate&, const CriterionContext&) {
            calls.push_back(name);
            return verdict;
        };
    };
    const Candidate file = FileOfSize(1);
    EXPECT_EQ(EveryFile()(file, {}), Verdict::Match);

    // The contents test is added first yet must not run: tests of the default cost go first, in
    // the order they were added, and the NoMatch from "time" ends the evaluation.
    Criterion rejecting;
    rejecting.require(recording("contents", Verdict::Match), TestCost::Contents)
        .require(recording("size", Verdict::Match))
        .require(recording("time", Verdict::NoMatch));
    EXPECT_EQ(rejecting(file, {}), Verdict::NoMatch);
    EXPECT_EQ(calls, (std::vector<std::string>{"size", "time"}));

    calls.clear();
    // "size" runs first although it was added third, then the contents tests in their own order.
    // Cancelled stops the chain just as NoMatch does and is passed on as the result, so "never" is
    // not reached.
    Criterion passing;
    passing.require(recording("text", Verdict::Match), TestCost::Contents)
        .require(recording("abilities", Verdict::Cancelled), TestCost::Contents)
        .require(recording("size", Verdict::Match))
        .require(recording("never", Verdict::Match), TestCost::Contents);
    EXPECT_EQ(passing(file, {}), Verdict::Cancelled);
    EXPECT_EQ(calls, (std::vector<std::string>{"size", "text", "abilities"}));
}

TEST(Criterion, OpensOnlyARegularFileAndTellsWhatCouldNotBeChecked) {
    TempDir dir;
    WriteFile(dir.path() + "/file", "contents");
    MakeFifo(dir.path() + "/fifo");
    MakeSymlink(dir.path() + "/file", dir.path() + "/link");
    std::map<std::string, std::string> opened; // name: contents, or the cause
    // The walk has to hand over the fifo and the link as well, so that refusing them is left to
    // openContents. The link is refused even though its target is a regular file.
    platform::WalkTree(dir.path(), {}, [&](const platform::WalkEntry& entry) {
        const Candidate candidate = CandidateOf(entry);
        EXPECT_EQ(candidate.path, entry.path);
        EXPECT_EQ(candidate.size, entry.facts.size);
        try {
            const platform::OpenedFile file = candidate.openContents();
            // The buffer is larger than the eight bytes written, so the resize to the count read
            // also shows that reading stops at the end of the file.
            std::string text(64, '\0');
            text.resize(platform::ReadFull(file.fd.get(), text.data(), text.size(), entry.path));
            opened[std::string(entry.name)] = text;
        } catch (const platform::FileError& error) {
            opened[std::string(entry.name)] = error.causeName();
        }
        return platform::WalkStep::Continue;
    });
    EXPECT_EQ(opened,
              (std::map<std::string, std::string>{
                  {"fifo", "InvalidFile."}, {"file", "contents"}, {"link", "InvalidFile."}}));

    // A file known by its path alone (a listed entry) is opened by that path.
    Candidate listed = FileOfSize(8);
    const std::string path = dir.path() + "/file";
    listed.path = path;
    EXPECT_EQ(listed.openContents().facts.size, 8u);
    const std::string gone = dir.path() + "/gone";
    listed.path = gone;
    try {
        listed.openContents();
        ADD_FAILURE() << "a missing file was opened";
    } catch (const platform::FileError& error) {
        ScriptedPrompter prompter;
        // With notifyFailures off the failure stays silent even though a prompter is present;
        // after it is switched on, the same call shows exactly one message, with the path and the
        // cause.
        CriterionContext context{&prompter, false, {}, nullptr};
        context.couldntCheck(listed.path, error);
        EXPECT_TRUE(prompter.shown().empty());
        context.notifyFailures = true;
        context.couldntCheck(listed.path, error);
        EXPECT_EQ(prompter.texts(),
                  std::vector<std::string>{"Couldn't check " + gone + "\nReason: FileNotFound."});
    }
}

TEST(Criterion, AListedEntryIsTestedByWhatWasStoredAndReadAsItIsNow) {
    TempDir dir;
    const std::string path = dir.path() + "/tool";
    WriteFile(path, "now");
    ::chmod(path.c_str(), 0755);
    filecontents::FileContentsEntry entry;
    entry.path = path;
    // This is 4 GiB + 5, far from the three bytes on disk, so the checks below can tell a stored
    // size from one read afresh.
    entry.size = 4294967301ULL;
    entry.attributeCode =
        filecontents::AttributeCode(platform::attr::kHidden | platform::attr::kArchive);
    entry.modified = platform::FileTimeFromUnix(1000, 0);
    entry.created = platform::FileTime{};
    const Candidate candidate = CandidateOf(entry);
    EXPECT_EQ(candidate.name, "tool");
    EXPECT_EQ(candidate.size, 4294967301ULL);
    EXPECT_EQ(candidate.attributes, platform::attr::kHidden | platform::attr::kArchive);
    EXPECT_EQ(candidate.lastWrite, entry.modified);
    EXPECT_EQ(candidate.creation.value, 0u);
    // The entry is given no mode here, so this one comes from the file. The explicit chmod makes
    // it exactly 0755 whatever the umask is.
    EXPECT_EQ(candidate.mode & 0777, 0755u);
    EXPECT_EQ(candidate.openContents().facts.size, 3u);

    ::unlink(path.c_str());
    MakeFifo(path);
    // The fifo now stands at the stored path, so the first pass is refused as not being a regular
    // file. The unlink at the end of that pass removes it, and the second pass finds nothing
    // there. The order of the causes therefore matters, and the candidate is built anew each time.
    for (const char* cause : {"InvalidFile.", "FileNotFound."}) {
        try {
            CandidateOf(entry).openContents();
            ADD_FAILURE() << "opened " << cause;
        } catch (const platform::FileError& error) {
            EXPECT_STREQ(error.causeName(), cause);
        }
        ::unlink(path.c_str());
    }
}
