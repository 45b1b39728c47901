/*
 * Runs adds whose files are picked by a criterion and checks that the pre-scan's count and the add
 * agree. The first tests hang a test on the fixture's command with require, run the pre-scan and
 * hand its request to the add. The front-end tests go through a criteria command instead: its
 * dialog's choices end in an accepted set, from which the add's command is built. Both halves
 * report to the fixture's one prompter, so it is cleared between them where messages are compared.
 * The cancel tests write the add's request by hand, because their pre-scan ends cancelled.
 */
#include "AddFixture.h"
#include "filecontents/add/CriteriaCommands.h"
#include "filecontents/select/FactTests.h"
#include "platform/FileError.h"
#include "support/ScopedTimeZone.h"
#include "ui/FailureText.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filecontents;
using namespace testsupport;

namespace {

std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A database line for a file as if it had been added before. Its 32 zeros are not computed from
// the contents, and apart from the size the facts keep their defaults; the caller adds the line
// end.
std::string EntryLineOf(const std::string& path) {
    platform::FileFacts facts;
    facts.size = ReadFile(path).size();
    return filecontents::FormatEntryLine(
        filecontents::MakeFileContentsEntry(path, std::string(32, '0'), facts));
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
    // Of the sizes 2, 300, 150, 500 and 1000, larger than 100 takes the last four, and the 500 is
    // the file already listed. The FIFO fails that test but has no extension, so it is counted in
    // the second case. Neither the leading dot of .dotted nor the dot in the folder b.old makes an
    // extension.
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
        // Both tests take the listed file, with its 500 bytes and no dot in its name, so one is
        // expected in each case.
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
    // An add that walks again, its pre-scan's record dropped by the limit: the add that goes
    // through a record tests nothing again.
    f.recordLimit = 0;
    const AddRequest request = f.prescan(f.tree, true);
    EXPECT_EQ(request.filesToAdd, 2);
    EXPECT_FALSE(request.record);
    // Whatever the pre-scan told is dropped, so the first two texts below can come from the add
    // alone.
    f.prompter.clear();
    // Several workers may finish their files out of step; the entries and the messages must still
    // come in walk order.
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
        // Waits at least two seconds in all, 1000 polls of 2 ms, so a Cancel that gets lost fails
        // the test instead of hanging it.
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
        // Cancel is held back until the pump count passes 3, which gives the scan time to reach b.
        f.search.onPump = [&f] {
            if (f.search.pumps() > 3)
                f.search.pressCancel();
        };
        EXPECT_TRUE(f.prescan(f.tree).cancelled);

        AddRequest request; // as a pre-scan without the Cancel would have left it
        request.cancelled = false;
        request.location = f.tree + "/";
        // Three files of one byte each, since every file holds its own name.
        request.filesToAdd = 3;
        request.bytesToAdd = 3;
        // Pressed at every pump from the first, so the Cancel may land before a is listed; that is
        // why the size check below is an upper bound.
        f.window.onPump = [&f] { f.window.pressCancel(); };
        f.prompter.queue(keep);
        const AddOutcome outcome = f.run(request);
        EXPECT_EQ(outcome.end,
                  keep == ui::Answer::Yes ? AddEnd::CancelledKept : AddEnd::CancelledDropped);
        EXPECT_EQ(f.prompter.texts().back(), kKeepQuestion);
        const std::vector<std::string> kept = f.paths();
        // Walking in the order a, b, c, the add can have listed at most a when b ends it; after No
        // nothing may stay.
        EXPECT_LE(kept.size(), keep == ui::Answer::Yes ? 1u : 0u);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), f.tree + "/b"), 0);
    }
}

namespace {

// The pre-scan context of the fixture, on a table where its folders lie on a real file system.
PrescanContext FrontEndContext(AddFixture& f) {
    // The context points at this table, so the fixture must outlive it. A later change to the
    // table is seen through the context, while the backup setting is copied now and has to be set
    // before the call.
    f.table = platform::MountTable::Parse("1 0 254:0 / / rw - ext4 /dev/vda rw\n");
    PrescanContext context;
    context.databasePath = f.database;
    context.backupFolder = f.backupFolder;
    context.backupFiles = f.settings.backupFiles;
    context.mounts = &f.table;
    context.freeSpace = [](const std::string&) { return uint64_t(1) << 50; };
    return context;
}

SearchWindowFactory SearchWindowOf(AddFixture& f) {
    return [&f] { return std::make_unique<RecordingProgressRef>(f.search); };
}

} // namespace

TEST(CriteriaFrontEnd, ShowsOneDialogUntilTheLocationIsUsableAndOnlyThenTakesItsChoices) {
    AddFixture f;
    WriteFile(f.tree + "/seven", "1234567");
    WriteFile(f.tree + "/three", "123");
    const PrescanContext context = FrontEndContext(f);
    const LocalMoment now{2026, 12, 14, 15, 4, 0};
    EXPECT_EQ(TimeCommand(now).presets.firstMoment, now);
    EXPECT_EQ(TimeCommand(now).presets.timeTest, TimeTest::Before);
    EXPECT_EQ(TimeCommand(now).presets.timeKind, TimeKind::Created);
    EXPECT_EQ(TypeCommand().presets, AddCriteria{});

    const CriteriaCommand size = SizeCommand();
    std::vector<AddCriteria> shown;
    AddCriteria typed;
    typed.location = "relative/folder";
    // Larger than 5 lets seven through with its 7 bytes and leaves out three with its 3, which
    // gives the one file and 7 bytes expected below.
    typed.sizeTest = SizeTest::LargerThan;
    typed.sizeFirst = 5;
    const CriteriaDialogFunction dialog = [&](const AddCriteria& showing) {
        // Recorded first, so the size reads 2 during the second showing, the one that answers with
        // a usable folder. If the dialog came up again after that, it would get the relative one.
        shown.push_back(showing);
        AddCriteria answer = typed;
        if (shown.size() == 2)
            answer.location = f.tree;
        return std::optional<AddCriteria>(answer);
    };
    AddCriteria accepted;
    accepted.sizeFirst = 99; // what the view held before
    const AddRequest request =
        size.prescan(dialog, context, f.storage, f.prompter, SearchWindowOf(f), accepted);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].sizeTest, SizeTest::EqualTo);
    EXPECT_EQ(shown[1], typed); // the second showing holds what was chosen last
    EXPECT_EQ(
        f.prompter.texts(),
        std::vector<std::string>{"relative/folder is not a valid location.\nReason: BadPath."});
    EXPECT_EQ(accepted.location, f.tree);
    EXPECT_EQ(accepted.sizeFirst, 5);
    EXPECT_FALSE(request.cancelled);
    EXPECT_EQ(request.filesToAdd, 1);
    EXPECT_EQ(request.bytesToAdd, 7u);

    // Cancel in the dialog: nothing walked and the view's choices stay as they were.
    const AddCriteria before = accepted;
    // An empty answer from the dialog is its Cancel; the window factory fails the test if the walk
    // is started anyway.
    const AddRequest cancelled =
        size.prescan([](const AddCriteria&) { return std::optional<AddCriteria>(); }, context,
                     f.storage, f.prompter,
                     []() -> std::unique_ptr<ui::Progress> {
                         ADD_FAILURE() << "a search window was opened";
                         return nullptr;
                     },
                     accepted);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(accepted, before);
}

TEST(CriteriaFrontEnd, EachCommandAddsWhatItsPrescanCountedOnOneTree) {
    // The criteria's moments are in local time while the files' times are set in seconds since
    // 1970, so the zone is pinned to make both mean the same.
    const ScopedTimeZone utc("UTC");
    // 1078480800 seconds are 12482 days and 36000 seconds, which is 10:00:00 UTC on 5 March 2004.
    constexpr int64_t kMarch5th2004At10 = 1078480800;
    struct Case {
        const char* name;
        CriteriaCommand command;
        AddCriteria criteria;             // location filled in below
        std::vector<std::string> added;   // in walk order, below the tree
        std::vector<std::string> invalid; // met, counted, never opened
        std::string summary;              // "@" for the tree
    };
    AddCriteria smaller;
    smaller.sizeTest = SizeTest::SmallerThan;
    smaller.sizeFirst = 100;
    AddCriteria fiveBytes;
    fiveBytes.sizeTest = SizeTest::EqualTo;
    fiveBytes.sizeFirst = 5;
    AddCriteria modifiedBefore;
    modifiedBefore.timeKind = TimeKind::Modified;
    modifiedBefore.timeTest = TimeTest::Before;
    // notes.txt is one second older than this and the other dated files one second newer, so one
    // file is taken.
    modifiedBefore.firstMoment = {2004, 3, 5, 10, 0, 0};
    AddCriteria text;
    text.extension = "TXT";
    AddCriteria none;
    none.extension = "";
    // Only the file the facts let through is read for the text.
    AddCriteria combined;
    combined.sizeTest = SizeTest::LargerThan;
    combined.extension = "*";
    combined.timeKind = TimeKind::Modified;
    combined.timeTest = TimeTest::Before;
    // The FIFO and the link keep the time of their making, which is after 2005, so the
    // any-attributes box alone does not bring them in.
    combined.firstMoment = {2005, 1, 1, 0, 0, 0};
    combined.attributes.any = true;
    combined.text = "Budget";
    // Starts as a copy, so Modified and the any-attributes box carry over. The readme is too large
    // with 200 bytes, and list passes with 50; the FIFO and the link are counted as well, so "*"
    // does not demand a readable text.
    AddCriteria unread = combined;
    unread.sizeTest = SizeTest::SmallerThan;
    unread.sizeFirst = 100;
    unread.extension = "";
    unread.timeTest = TimeTest::After;
    unread.firstMoment = {2004, 3, 5, 10, 0, 0};
    unread.text = "*";
    // Files of a folder come before those of its subfolders, so /b.old/list is last in the lists
    // that hold it.
    const Case cases[] = {
        {"smaller than 100",
         SizeCommand(),
         smaller,
         {"/.hidden.TXT", "/notes.txt", "/tool.sh", "/b.old/list"},
         {"/fifo", "/link"},
         "4 Files located in @/\n\n -Smaller than 100 Bytes \n\n successfully added to the "
         "database."},
        {"equal to 5",
         SizeCommand(),
         fiveBytes,
         {},
         {},
         "There are no files located in @/\n\n -Equal to  5 Bytes "},
        {"modified before",
         TimeCommand(LocalNow()),
         modifiedBefore,
         {"/notes.txt"},
         {},
         "1 File located in @/\n\n -Modified before 10:00:00 - 5.3.2004\n\n successfully added "
         "to the database."},
        {"type TXT",
         TypeCommand(),
         text,
         {"/.hidden.TXT", "/notes.txt"},
         {},
         "2 Files located in @/\n\n -Type 'TXT'\n\n successfully added to the database."},
        {"no extension",
         TypeCommand(),
         none,
         {"/readme", "/b.old/list"},
         {"/fifo", "/link"},
         "2 Files located in @/\n\n -With no extension\n\n successfully added to the database."},
        {"combination",
         CombinationCommand(LocalNow()),
         combined,
         {"/notes.txt"},
         {},
         "1 File located in @/\n\n -Larger than 0 Bytes \n\n -Modified  before 00:00:00 - "
         "1.1.2005\n\n -Containing text: \"Budget\"\n\n -Any attributes \n\n\n successfully "
         "added to the database."},
        {"combination with \"*\" for the text",
         CombinationCommand(LocalNow()),
         unread,
         {"/b.old/list"},
         {"/fifo", "/link"},
         "1 File located in @/\n\n -Smaller than 100 Bytes \n\n -Type ''\n\n -Modified after "
         "10:00:00 - 5.3.2004\n\n -Containing text: \"*\"\n\n -Any attributes \n\n\n "
         "successfully added to the database."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddFixture f;
        // Set before the context is built, which copies it; the store comparison at the end needs
        // the copies this turns on.
        f.settings.backupFiles = true;
        WriteFile(f.tree + "/.hidden.TXT", "dot file");
        WriteFile(f.tree + "/notes.txt", "Budget notes\n");
        WriteFile(f.tree + "/readme", std::string(200, 'r'));
        WriteFile(f.tree + "/b.old/list", std::string(50, 'l'));
        WriteFile(f.tree + "/tool.sh", "#!/bin/sh\n");
        ::chmod((f.tree + "/tool.sh").c_str(), 0755);
        MakeSymlink(f.tree + "/tool.sh", f.tree + "/link");
        MakeFifo(f.tree + "/fifo");
        // Times are set after the contents, because a later write would move them.
        for (const char* name : {"/.hidden.TXT", "/readme", "/b.old/list", "/tool.sh"})
            SetModifiedTime(f.tree + name, kMarch5th2004At10 + 1);
        SetModifiedTime(f.tree + "/notes.txt", kMarch5th2004At10 - 1);
        // 4 GiB and 5 bytes where the file system keeps a sparse file: never 5 bytes.
        const std::string huge = f.tree + "/huge.img";
        WriteFile(huge, "");
        // Its low 32 bits hold 5, so a size cut to 32 bits would pass the equal-to-5 case, which
        // expects nothing. If the file cannot be made that long it is removed, since at zero bytes
        // it would be taken as smaller than 100.
        if (::truncate(huge.c_str(), (int64_t(1) << 32) + 5) != 0)
            ::unlink(huge.c_str());
        else
            SetModifiedTime(huge, kMarch5th2004At10 + 1);

        const PrescanContext context = FrontEndContext(f);
        AddCriteria typed = c.criteria;
        typed.location = f.tree;
        typed.notifyNotAddable = true;
        AddCriteria accepted;
        const AddRequest request =
            c.command.prescan([&](const AddCriteria&) { return std::optional<AddCriteria>(typed); },
                              context, f.storage, f.prompter, SearchWindowOf(f), accepted);
        ASSERT_FALSE(request.cancelled);
        // The count includes the FIFO and the link where the criteria take them; the add later
        // refuses these, so its filesAdded is smaller.
        EXPECT_EQ(request.filesToAdd, static_cast<int64_t>(c.added.size() + c.invalid.size()));
        // Built from the accepted criteria, so the add tests its files and words its summary by
        // what the pre-scan used.
        f.command = c.command.commandFor(accepted);
        f.prompter.clear();
        const AddOutcome outcome = f.run(request);

        std::vector<std::string> paths, told;
        std::string copies;
        uint64_t bytes = 0;
        for (const std::string& name : c.added) {
            paths.push_back(f.tree + name);
            copies += ReadFile(f.tree + name);
        }
        for (const std::string& name : c.invalid) {
            told.push_back(ui::CouldntText("add", f.tree + name, "InvalidFile."));
            bytes += platform::Stat(f.tree + name).size;
        }
        EXPECT_EQ(request.bytesToAdd, copies.size() + bytes);
        EXPECT_EQ(outcome.filesAdded, static_cast<int64_t>(c.added.size()));
        EXPECT_EQ(f.paths(), paths);
        EXPECT_EQ(f.store(), copies); // the plain copies, byte for byte, in walk order
        std::string summary = c.summary;
        // Replaces the first "@", and each summary holds one; the summary goes last in the list
        // because the refusals are told before it.
        summary.replace(summary.find('@'), 1, f.tree);
        told.push_back(summary);
        EXPECT_EQ(f.prompter.texts(), told);
    }
}

// Each command words the data left in its own way: one word after a step of the bar of a large
// add, one in a small add whose bar moves with every block, and its own text at the end.
TEST(CriteriaFrontEnd, EachCommandWordsTheDataLeftItsOwnWay) {
    struct Case {
        const char* name;
        AddUnits units; // as the command's add window must show them
        AddCommand command;
    };
    const AddCriteria any;
    const Case cases[] = {
        {"location", {" Bytes.", " Bytes.", "0 bytes."}, AddCommand{}},
        {"size", {" bytes.", " bytes.", "0 bytes."}, SizeCommand().commandFor(any)},
        {"time", {" bytes.", " bytes.", "0 bytes."}, TimeCommand(LocalNow()).commandFor(any)},
        {"type", {" Bytes", " bytes.", "0 bytes."}, TypeCommand().commandFor(any)},
        {"attributes", {" bytes.", " bytes.", "0 bytes."}, AttributesCommand().commandFor(any)},
        {"contents", {" Bytes", " bytes.", "0 bytes."}, ContentsCommand().commandFor(any)},
        {"abilities", {" Bytes", " Bytes.", "0 Bytes."}, AbilitiesCommand().commandFor(any)},
        {"combination",
         {" bytes.", " bytes.", "0 bytes."},
         CombinationCommand(LocalNow()).commandFor(any)},
    };
    for (const Case& c : cases) {
        // One size on each side of 64000: 200000 bytes expect the stepped word, 20000 the one
        // shown per block.
        for (const size_t size : {size_t(200000), size_t(20000)}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
            AddFixture f;
            WriteFile(f.tree + "/data.bin", RandomBytes(size, 7));
            f.command = c.command;
            f.command.criterion = EveryFile(); // the words do not depend on what is added
            f.run(f.prescan(f.tree));
            const auto history = f.window.textHistory().find(ui::progress_ids::kDataLeft);
            ASSERT_NE(history, f.window.textHistory().end());
            const std::vector<std::string>& texts = history->second;
            ASSERT_GE(texts.size(), 2u);
            const std::string& unit = size >= 64000 ? c.units.stepped : c.units.perBlock;
            for (size_t i = 0; i + 1 < texts.size(); ++i) {
                // Drops the number in front, which leaves " bytes." of "20000 bytes.". The unit
                // must then stand alone or be followed by " [", so where " Bytes" is due, "
                // Bytes." fails.
                const std::string words = texts[i].substr(texts[i].find_first_not_of("0123456789"));
                EXPECT_TRUE(words == unit || words.starts_with(unit + " [")) << texts[i];
            }
            EXPECT_EQ(texts.back(), c.units.finished);
        }
    }
}
