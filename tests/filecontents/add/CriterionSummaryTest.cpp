/*
 * Pins the exact text and icon of the message that each kind of add command shows when it ends.
 * Criteria are filled in by hand, a summary function such as SizeSummary turns them into a
 * callable, and Summary() runs that callable with invented counts against a ScriptedPrompter, so
 * no add is run. The two counts choose between three forms: files were added, nothing was added or
 * already listed, or nothing was added because the matches were already listed. Expected strings
 * are compared whole, so doubled spaces, trailing spaces and line breaks count as part of the
 * wording.
 */
#include "filecontents/add/CriterionSummary.h"

#include "filecontents/add/CriteriaCommands.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace filecontents;
using namespace testsupport;

namespace {

// The two parts of a shown message that the tests compare.
struct Shown {
    std::string text;
    ui::Icon icon;
};

// Runs one summary as if an add had just ended and returns what it showed. Only the location and
// the two counts are filled in; the rest of the request and outcome keeps its defaults, so the
// criteria have to reach the text through the summary itself.
Shown Summary(const AddSummary& summary, const std::string& location, int64_t added,
              int64_t listed) {
    AddRequest request;
    request.location = location;
    AddOutcome outcome;
    outcome.filesAdded = added;
    outcome.filesListed = listed;
    ScriptedPrompter prompter;
    summary(request, outcome, prompter);
    // Only the first message is returned, so a summary that showed a second one would go unnoticed
    // without this count.
    EXPECT_EQ(prompter.shown().size(), 1u);
    return {prompter.shown().at(0).text, prompter.shown().at(0).icon};
}

// The sizes are signed 32-bit values, but the summaries print them unsigned: -1 is expected as
// 4294967295, which is 2^32 - 1. The second size matters to Between and can be left out for the
// other tests.
AddCriteria Size(SizeTest test, int32_t first, int32_t second = 0) {
    AddCriteria c;
    c.sizeTest = test;
    c.sizeFirst = first;
    c.sizeSecond = second;
    return c;
}

// The second moment is the end of a Between range; the other tests leave it at its default, and
// their expected texts show one moment only.
AddCriteria Time(TimeKind kind, TimeTest test, LocalMoment first, LocalMoment second = {}) {
    AddCriteria c;
    c.timeKind = kind;
    c.timeTest = test;
    c.firstMoment = first;
    c.secondMoment = second;
    return c;
}

// The extension goes in as typed in the dialog, without a dot. Two values are special in the
// expected texts: "*" drops the type line, and an empty one reads "With no extension" when nothing
// is found.
AddCriteria Type(std::string extension) {
    AddCriteria c;
    c.extension = std::move(extension);
    return c;
}

constexpr ui::Icon kInfo = ui::Icon::Information;
constexpr ui::Icon kWarn = ui::Icon::Warning;

// A summary of a command's choices, and what it shows after a run.
struct SummaryCase {
    AddSummary summary;
    std::string location;
    // These pick the form. With added above 0 the text counts the files, and a listed count above
    // 0 adds a closing line, as in 2 and 1 giving "2 Files" and "1 File listed previously." With
    // added at 0, listed decides between "There are no files" and "All files".
    int64_t added, listed;
    std::string text;
    ui::Icon icon;
};

void ExpectSummaries(const std::vector<SummaryCase>& cases) {
    for (const SummaryCase& c : cases) {
        const Shown shown = Summary(c.summary, c.location, c.added, c.listed);
        EXPECT_EQ(shown.text, c.text);
        // The expected text is printed on a mismatch because it is the only thing that tells which
        // case of the table failed.
        EXPECT_EQ(shown.icon, c.icon) << c.text;
    }
}

} // namespace

// The wording differs from one summary to the next and can't be shared between them: when all
// matches were already listed, size and type show the information icon but time shows the warning
// one. For the location "*" the size and time summaries leave the location out, while the type
// summary still writes "located in *" in that form.
TEST(CriterionSummary, SizeTimeAndTypeInTheirThreeForms) {
    // Single digits show the padding rule: the time is padded to 09:05:07, while the date is
    // written day first and unpadded, as 3.4.2005.
    const LocalMoment r1{2005, 4, 3, 9, 5, 7};
    const LocalMoment r2{2006, 12, 31, 23, 59, 0};
    ExpectSummaries({
        // The size command's own examples.
        {SizeSummary(Size(SizeTest::Between, 100, 5000)), "/data/", 3, 0,
         "3 Files located in /data/\n\n -Between 100 and 5000 Bytes \n\n successfully added to "
         "the database.",
         kInfo},
        {SizeSummary(Size(SizeTest::EqualTo, 0)), "/temp/", 1, 0,
         "1 File located in /temp/\n\n -Equal to  0 Bytes \n\n successfully added to the "
         "database.",
         kInfo},
        {SizeSummary(Size(SizeTest::LargerThan, -1)), "*", 2, 1,
         "2 Files\n\n-Larger than 4294967295 Bytes \n\n successfully added to the database."
         "\n\n1 File listed previously.",
         kInfo},
        {SizeSummary(Size(SizeTest::SmallerThan, 5)), "/x/", 0, 0,
         "There are no files located in /x/\n\n -Smaller than 5 Bytes ", kWarn},
        {SizeSummary(Size(SizeTest::SmallerThan, 5)), "*", 0, 2,
         "All files \n\n -Smaller than 5 Bytes \n\n were previously listed.", kInfo},
        {SizeSummary(Size(SizeTest::EqualTo, 7)), "/x/", 0, 2,
         "All files  located in /x/\n\n -Equal to  7 Bytes \n\n were previously listed.", kInfo},
        // The time command's.
        {TimeSummary(Time(TimeKind::Created, TimeTest::Before, r1)), "/x/", 2, 3,
         "2 Files located in /x/\n\n -Created before 09:05:07 - 3.4.2005\n\n successfully added "
         "to the database.\n\n3 Files listed previously.",
         kInfo},
        {TimeSummary(Time(TimeKind::Modified, TimeTest::Between, r1, r2)), "/x/", 0, 0,
         "There are no files  located in /x/\n\n -Modified between 09:05:07 - 3.4.2005  and  "
         "23:59:00 - 31.12.2006 to add.",
         kWarn},
        {TimeSummary(Time(TimeKind::None, TimeTest::None, r1)), "*", 0, 1,
         "All files 09:05:07 - 3.4.2005\n\n were previously listed.", kWarn},
        {TimeSummary(Time(TimeKind::Modified, TimeTest::At, r1)), "*", 1, 0,
         "1 File\n\n -Modified at 09:05:07 - 3.4.2005\n\n successfully added to the database.",
         kInfo},
        // The type command's.
        {TypeSummary(Type("EXE")), "/tools/", 2, 1,
         "2 Files located in /tools/\n\n -Type 'EXE'\n\n successfully added to the database."
         "\n\n1 File listed previously.",
         kInfo},
        {TypeSummary(Type("*")), "*", 5, 0, "5 Files\n\n successfully added to the database.",
         kInfo},
        {TypeSummary(Type("")), "/x/", 0, 0,
         "There are no files located in /x/\n\n -With no "
         "extension",
         kWarn},
        {TypeSummary(Type("")), "*", 0, 1,
         "All files of type '' located in * were previously listed.", kInfo},
        {TypeSummary(Type("TXT")), "/x/", 0, 1,
         "All files of type 'TXT' located in /x/ were previously listed.", kInfo},
    });
}

// With no box ticked, or only "any", the text says "without any attributes". Once another box is
// ticked it says "with" and gives a line for each such box.
TEST(CriterionSummary, AttributesInTheirThreeForms) {
    // Builds criteria from pointers to the boxes to tick. The order of the list has no effect,
    // since each entry just sets its flag; cases that name boxes out of order therefore show that
    // the order of the lines comes from the summary.
    const auto boxes = [](std::initializer_list<bool AttributeChoice::*> ticked) {
        AddCriteria c;
        for (bool AttributeChoice::*box : ticked)
            c.attributes.*box = true;
        return c;
    };
    using A = AttributeChoice;
    // Holds the criteria rather than a finished summary, so that the loop below can apply
    // AttributeSummary to each case in one place.
    struct Case {
        AddCriteria criteria;
        std::string location;
        int64_t added, listed;
        std::string text;
        ui::Icon icon;
    };
    const Case cases[] = {
        {boxes({&A::readOnly, &A::hidden}), "*", 2, 0,
         "2 Files with\n \n -Read-only attributes\n -Hidden attributes\n\n successfully added to "
         "the database.",
         kInfo},
        // A plain box and its plus box each have their line; "Any " has none.
        {boxes({&A::readOnlyPlus, &A::readOnly, &A::any}), "/data/", 1, 2,
         "1 File located in /data/ with\n \n -Read-only attributes\n -Read-only plus any other "
         "attributes\n\n successfully added to the database.\n\n2 Files listed previously.",
         kInfo},
        {boxes({&A::any}), "*", 5, 0,
         "5 Files without any attributes\n \n\n successfully added to the database.", kInfo},
        {boxes({}), "/x/", 0, 0, "There are no files  located in /x/ without any attributes\n ",
         kWarn},
        {boxes({&A::system, &A::archive}), "/x/", 0, 3,
         "All files  located in /x/ with\n \n -Archive attributes\n -System attributes\n\n were "
         "previously listed.",
         kInfo},
        // Every line, in the order the summary gives them.
        {boxes({&A::archivePlus, &A::systemPlus, &A::readOnlyPlus, &A::hiddenPlus,
                &A::encryptedPlus, &A::compressedPlus, &A::encrypted, &A::compressed, &A::system,
                &A::hidden, &A::archive, &A::readOnly}),
         "*", 0, 0,
         "There are no files  with\n \n -Read-only attributes\n -Archive attributes\n -Hidden "
         "attributes\n -System attributes\n -Compressed attributes\n -Encrypted attributes\n "
         "-Compressed plus any other attributes\n -Encrypted plus any other attributes\n -Hidden "
         "plus any other attributes\n -Read-only plus any other attributes\n -System plus any "
         "other attributes\n -Archive plus any other attributes",
         kWarn},
    };
    for (const Case& c : cases) {
        const Shown shown = Summary(AttributeSummary(c.criteria), c.location, c.added, c.listed);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.icon, c.icon) << c.text;
    }
}

TEST(CriterionSummary, ContentsAndAbilitiesInTheirThreeForms) {
    AddCriteria word;
    word.text = "report";
    word.wholeWord = true;
    AddCriteria plain;
    plain.text = "abc";
    // Untouched criteria serve both summaries: for contents they mean an empty text, for abilities
    // that no box was chosen.
    const AddCriteria empty;
    // Two abilities together check that each gets its own line and that a blank line separates
    // them.
    AddCriteria network;
    network.communicate = true;
    network.coreSystem = true;
    AddCriteria cookies;
    cookies.cookieIndex = true;
    ExpectSummaries({
        // With whole word the quotes take in the spaces around the text.
        {ContentsSummary(word), "/docs/", 2, 0,
         "2 Files located in /docs/\n\n -Containing text: \" report \"\n\n successfully added to "
         "the database.",
         kInfo},
        {ContentsSummary(plain), "*", 1, 2,
         "1 File\n\n -Containing text: \"abc\"\n\n successfully added to the database.\n\n2 Files "
         "listed previously.",
         kInfo},
        // An empty text finds nothing: the quotes stand empty.
        {ContentsSummary(empty), "/x/", 0, 0,
         "There are no files located in /x/\n\n -Containing text: \"\"", kWarn},
        {ContentsSummary(plain), "*", 0, 3,
         "All files\n\n -Containing text: \"abc\"\n\n previously listed.", kInfo},
        {ContentsSummary(plain), "/x/", 0, 1,
         "All files located in /x/\n\n -Containing text: \"abc\"\n\n previously listed.", kInfo},
        // Every drive: no location clause in the first two forms.
        {AbilitiesSummary(network), "*", 3, 0,
         "3 Files\n\n -Communication abilities\n\n -Core operating system functionality\n\n "
         "successfully added to the database.",
         kInfo},
        {AbilitiesSummary(cookies), "/home/", 1, 1,
         "1 File located in /home/ with\n\n -Cookies.\n\n successfully added to the database."
         "\n\n1 File listed previously.",
         kInfo},
        {AbilitiesSummary(network), "/x/", 0, 0,
         "There are no files' located in /x/ with\n\n -Communication abilities\n\n -Core "
         "operating system functionality",
         kWarn},
        // No ability chosen: nothing is added, and no ability line follows.
        {AbilitiesSummary(empty), "*", 0, 0, "There are no files", kWarn},
        // The third form names every drive too.
        {AbilitiesSummary(cookies), "*", 0, 2,
         "All files located in * with\n\n -Cookies. were previously listed.", kInfo},
    });
}

// The combination joins the lines of all the groups in one message, with spacing of its own:
// "Equal to 0" has one space here where the size summary has two.
TEST(CriterionSummary, CombinationInItsThreeFormsWithTheAllListedAttributePart) {
    const LocalMoment jan3rd{2005, 1, 3, 9, 5, 7};
    const LocalMoment dec31st{2006, 12, 31, 23, 59, 0};
    // The dialog as it opens: nothing can be found, and every group still has its line.
    const AddCriteria presets = CombinationCommand(jan3rd).presets;
    // Starting from the presets keeps the first moment, which is why the Between text below begins
    // at 3.1.2005 although only the second moment is set here.
    AddCriteria every = presets;
    every.sizeTest = SizeTest::SmallerThan;
    every.sizeFirst = -1;
    // "*" matches every type, so this case expects no type line at all.
    every.extension = "*";
    every.timeKind = TimeKind::Modified;
    every.timeTest = TimeTest::Between;
    every.secondMoment = dec31st;
    every.text = "cat";
    every.wholeWord = true;
    every.communicate = every.cookieIndex = true;
    // "Any" has a line of its own here, ahead of the single attributes, unlike in the attribute
    // summary, where it has none.
    every.attributes.any = every.attributes.readOnly = every.attributes.compressed = true;
    // The time kind is not set, so the presets' Created shows through in the expected text.
    AddCriteria some = presets;
    some.sizeTest = SizeTest::LargerThan;
    some.sizeFirst = 10;
    some.extension = "EXE";
    some.timeTest = TimeTest::After;
    // As a text to search for, "*" has no special meaning in the message: it is quoted like any
    // other, whereas as an extension it removes its line.
    some.text = "*";
    some.attributes.readOnly = some.attributes.hiddenPlus = some.attributes.encrypted = true;
    // Shared by the three preset cases. It begins with its own blank line, so it can follow each
    // opening directly, and it stops before the attribute part, whose ending changes with the
    // form.
    const std::string presetLines = "\n\n -Equal to 0 Bytes \n\n -Type ''\n\n -Created  before "
                                    "09:05:07 - 3.1.2005\n\n -Containing text: \"\"";
    // The form for files already listed carries the warning icon here, and its closing words
    // "listed previously." follow the attribute part directly.
    ExpectSummaries({
        {CombinationSummary(presets), "/x/", 0, 0,
         "There are no files  located in /x/\n" + presetLines +
             "\n\n -Without any attributes \n to add.",
         kWarn},
        {CombinationSummary(presets), "*", 0, 0,
         "There are no files " + presetLines + "\n\n -Without any attributes \n to add.", kWarn},
        {CombinationSummary(every), "*", 2, 1,
         "2 Files\n\n -Smaller than 4294967295 Bytes \n\n -Modified between 09:05:07 - 3.1.2005 "
         " and  23:59:00 - 31.12.2006\n\n -Containing text: \" cat \"\n\n -Communication "
         "abilities\n\n -Cookies\n\n -Any attributes \n\n -Read-only attributes\n -Compressed "
         "attributes\n\n successfully added to the database.\n\n1 File listed previously.",
         kInfo},
        {CombinationSummary(some), "/data/", 1, 0,
         "1 File located in /data/\n\n -Larger than 10 Bytes \n\n -Type 'EXE'\n\n -Created "
         "after 09:05:07 - 3.1.2005\n\n -Containing text: \"*\"\n\n -Read-only attributes\n "
         "-Encrypted attributes\n -Hidden plus any other attributes\n\n successfully added to "
         "the database.",
         kInfo},
        // Everything found was listed: most attribute lines lose their word, which ends the part.
        {CombinationSummary(some), "/data/", 0, 2,
         "All files  located in /data/\n\n\n -Larger than 10 Bytes \n\n -Type 'EXE'\n\n "
         "-Created after 09:05:07 - 3.1.2005\n\n -Containing text: \"*\"\n\n -Read-only \n "
         "-Encrypted attributes\n -Hidden plus any other \n\n attributes listed previously.",
         kWarn},
        {CombinationSummary(presets), "*", 0, 1,
         "All files " + presetLines + "\n\n -Without any attributes \n listed previously.", kWarn},
    });
}
