/*
 * Runs the criterion-based remove commands on a small fixture database, with the dialog and the
 * prompter scripted. A test copies a command's presets, changes the fields that matter and gives
 * the result back as the dialog's answer; RunRemoveCommand then carries it to the database, the
 * backup store and the summary. The summaries are also checked on their own, with a made-up count
 * and no database. Many expected entries and texts lean on the presets, so a changed preset shows
 * up in several tests.
 */
#include "RemovalFixture.h"
#include "filecontents/add/CriteriaCommands.h"
#include "filecontents/select/CriterionLines.h"
#include "ui/TimeText.h"

namespace testsupport {
namespace {

// The fields depend on the machine's time zone: 1150000000 is 11 June 2006, 04:26:40 in UTC. The
// result of LocalFields is dereferenced at once, so pass only moments that it can convert.
LocalMoment MomentAt(int64_t unixSeconds) {
    const ui::LocalTimeFields f = *ui::LocalFields(platform::FileTimeFromUnix(unixSeconds, 0));
    return {f.year, f.month, f.day, f.hour, f.minute, f.second};
}

// Each criterion command on the same fixture: exactly its entries leave, with their Backup Index
// lines and segments; every copy left restores byte for byte; the store is as long as its kept
// copies; a damaged line matches nothing and stays byte for byte; the neighbour's files stay.
TEST(RemoveCommands, EachCriterionTakesExactlyItsEntriesAndTheirCopies) {
    // The table is built before a fixture exists, so a choice is kept as a function and gets the
    // fixture of its own pass; f.srv isn't known earlier. The paths in gone are relative to f.srv.
    struct Case {
        const char* name;
        RemoveCriteriaCommand command;
        std::function<void(AddCriteria&, const RemovalFixture&)> choose;
        std::vector<std::string> gone;
    };
    const LocalMoment now = LocalNow();
    // Fields that a case leaves alone keep the command's preset. Size opens on EqualTo, so
    // sizeFirst = 1 takes just data/a.txt, which holds the one byte "a". The extension TXT takes
    // report.TXT and notes.txt, but not notes.txt.bak, whose extension is bak.
    const std::vector<Case> cases{
        {"size",
         RemoveSizeCommand(),
         [](AddCriteria& c, const RemovalFixture&) { c.sizeFirst = 1; },
         {"data/a.txt"}},
        {"location by folder",
         RemoveLocationCommand(),
         [](AddCriteria& c, const RemovalFixture& f) { c.location = f.srv + "/data"; },
         {"data/notes.txt", "data/notes.txt.bak", "data/a.txt", "data/a.txt.bak", "data/README",
          "data/tool.exe"}},
        {"type",
         RemoveTypeCommand(),
         [](AddCriteria& c, const RemovalFixture&) { c.extension = "TXT"; },
         {"data/notes.txt", "data/a.txt", "database/report.TXT"}},
        {"time",
         RemoveTimeCommand(now),
         [](AddCriteria& c, const RemovalFixture&) {
             // timeTest stays at its preset, Before, so this takes files modified before 11 June
             // 2006; in the fixture only the two notes files are that old.
             c.timeKind = TimeKind::Modified;
             c.firstMoment = MomentAt(1150000000);
         },
         {"data/notes.txt", "data/notes.txt.bak"}},
        {"attributes",
         RemoveAttributesCommand(),
         [](AddCriteria& c, const RemovalFixture&) { c.attributes.readOnly = true; },
         {"data/README"}},
        {"contents",
         RemoveContentsCommand(),
         [](AddCriteria& c, const RemovalFixture&) { c.text = "secret"; },
         {"data/README"}},
        {"abilities",
         RemoveAbilitiesCommand(),
         [](AddCriteria& c, const RemovalFixture&) {
             // The ticked abilities are joined by "or": tool.exe goes by one of them and index.dat
             // by the other.
             c.communicate = true;
             c.cookieIndex = true;
         },
         {"data/tool.exe", "database/index.dat"}},
        {"combination",
         RemoveCombinationCommand(now),
         [](AddCriteria& c, const RemovalFixture& f) {
             // In the combination the groups are joined by "and". index.dat lies in the same
             // folder and passes the rest, but isn't over 100 bytes, so report.TXT goes alone.
             // This location ends in a slash and the later located case has none; both name a
             // folder.
             c.location = f.srv + "/database/";
             c.sizeTest = SizeTest::LargerThan;
             c.sizeFirst = 100;
             c.timeTest = TimeTest::After;
             // One day after the start of 1970 in UTC, so the local date stays in 1970 whatever
             // the zone, and every fixture file is later.
             c.firstMoment = MomentAt(86400);
             c.extension = "*";
             c.text = "*";
             c.attributes.any = true;
         },
         {"database/report.TXT"}},
        // "*" is any location: only what the other groups take goes, never all files.
        {"combination, any location",
         RemoveCombinationCommand(now),
         [](AddCriteria& c, const RemovalFixture&) {
             c.location = "*";
             // sizeFirst keeps its preset of 0, so this means larger than 0 bytes and lets the one
             // byte of a.txt through. The type then decides, without regard to case.
             c.sizeTest = SizeTest::LargerThan;
             c.timeTest = TimeTest::After;
             c.firstMoment = MomentAt(86400);
             c.extension = "TXT";
             c.text = "*";
             c.attributes.any = true;
         },
         {"data/notes.txt", "data/a.txt", "database/report.TXT"}},
        // Every file but a.txt passes the other groups; only those in the folder go, not those in
        // /srv/database beside it.
        {"combination, located",
         RemoveCombinationCommand(now),
         [](AddCriteria& c, const RemovalFixture& f) {
             c.location = f.srv + "/data";
             c.sizeTest = SizeTest::LargerThan;
             c.sizeFirst = 10;
             c.timeTest = TimeTest::After;
             c.firstMoment = MomentAt(86400);
             c.extension = "*";
             c.text = "*";
             c.attributes.any = true;
         },
         {"data/notes.txt", "data/notes.txt.bak", "data/a.txt.bak", "data/README",
          "data/tool.exe"}},
    };
    // 0x7F parts the path from what follows it in a database line. The l after the escape isn't a
    // hex digit, so the escape ends at 7F.
    const std::string damaged = "damaged\x7Fline";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalFixture f;
        // The damaged line goes last and ends in a bare LF, where the line before it ends in CR
        // LF. The seal is recorded after the write, so that it covers this text.
        f.writeDatabase(f.database, f.databaseText(f.database) + damaged + "\n");
        f.recordDatabaseSeal(f.database);
        const auto neighbour = f.neighbourFiles();
        AddCriteria chosen = c.command.presets;
        c.choose(chosen, f);
        ScriptedDialog dialog;
        dialog.answers = {chosen};

        const RemovalOutcome outcome = RunRemoveCommand(f.context(), c.command, dialog.function());

        EXPECT_EQ(outcome.end, RemoveEnd::Removed);
        EXPECT_EQ(outcome.removed, int64_t(c.gone.size()));
        f.expectLeft(c.gone, {"damaged"}); // the path field of the damaged line
        // The CR LF belongs to the kept line before the damaged one. When the last good entry
        // goes, as index.dat does under abilities, the entry before it moves up with its ending
        // whole, and the bare LF must not turn into CR LF.
        EXPECT_TRUE(f.databaseText(f.database).ends_with("\r\n" + damaged + "\n"));
        EXPECT_EQ(f.neighbourFiles(), neighbour);
        EXPECT_EQ(f.refreshes, 1);
        // An ASSERT, because shown()[0] is read next; a failure ends the whole test and skips the
        // later cases.
        ASSERT_EQ(f.prompter.shown().size(), 1u);
        EXPECT_EQ(f.prompter.shown()[0].icon, ui::Icon::Information);
        EXPECT_EQ(f.window.position(), ui::kProgressUpper);
        EXPECT_FALSE(f.window.secondaryDisabled());                  // the store holds copies
        EXPECT_EQ(f.window.secondaryPosition(), ui::kProgressUpper); // the rebuild moved it
    }
}

struct SummaryCase {
    const char* name;
    RemoveCriteriaCommand command;
    std::function<void(AddCriteria&)> choose;
    int64_t removed;
    std::string text;
    ui::Icon icon;
};

// Takes its arguments in the order the summaries print them and puts them into LocalMoment's
// order, year first. Moment(9, 5, 0, 7, 3, 2005) prints as 09:05:00 - 7.3.2005: the time is padded
// to two digits, day and month are not.
LocalMoment Moment(int hour, int minute, int second, int day, int month, int year) {
    return {year, month, day, hour, minute, second};
}

// The summaries of every command, with the examples their texts were designed on.
TEST(RemoveCommands, SummariesSayWhatWasRemovedByWhichCriterion) {
    // Read once and shared by the presets and the expected texts; a second reading could fall in
    // the next second and fail the comparison.
    const LocalMoment now = LocalNow();
    const std::string nowText = MomentText(now);
    // The texts are compared character for character, so doubled spaces and line ends count. A
    // count of 0 picks the wording for nothing found and the Warning icon, except for location,
    // which says that no files were removed and keeps Information.
    const std::vector<SummaryCase> cases{
        {"size", RemoveSizeCommand(),
         [](AddCriteria& c) {
             c.sizeTest = SizeTest::SmallerThan;
             c.sizeFirst = 100;
         },
         3, "3 files\n\n -Smaller than 100 Bytes \n\n successfuly removed from the database.",
         ui::Icon::Information},
        {"size, none", RemoveSizeCommand(),
         [](AddCriteria& c) {
             c.sizeTest = SizeTest::Between;
             c.sizeFirst = 100;
             c.sizeSecond = 100;
         },
         0, "There are no files \n\n -Between 100 and 100 Bytes \n\n in the database to remove.",
         ui::Icon::Warning},
        {"location", RemoveLocationCommand(), [](AddCriteria& c) { c.location = "/srv/data"; }, 3,
         "3 files located in /srv/data successfuly removed from the database.",
         ui::Icon::Information},
        {"location, none", RemoveLocationCommand(),
         [](AddCriteria& c) { c.location = "/srv/data"; }, 0, "No files were removed.",
         ui::Icon::Information},
        {"type, no extension", RemoveTypeCommand(), [](AddCriteria&) {}, 1,
         "1 File\n\n -With no extension\n\n successfully removed from the database.",
         ui::Icon::Information},
        {"type, any", RemoveTypeCommand(), [](AddCriteria& c) { c.extension = "*"; }, 5,
         "5 Files\n\n successfully removed from the database.", ui::Icon::Information},
        {"type, none", RemoveTypeCommand(), [](AddCriteria& c) { c.extension = "TXT"; }, 0,
         "There are no files\n\n -Type 'TXT'\n\n in the database to remove.", ui::Icon::Warning},
        {"type, none without extension", RemoveTypeCommand(), [](AddCriteria&) {}, 0,
         "There are no files with no extension\n\n in the database to remove.", ui::Icon::Warning},
        {"time", RemoveTimeCommand(now),
         [](AddCriteria& c) {
             c.timeKind = TimeKind::Modified;
             c.timeTest = TimeTest::Between;
             c.firstMoment = Moment(9, 5, 0, 7, 3, 2005);
             c.secondMoment = Moment(18, 30, 0, 9, 3, 2005);
         },
         3,
         "3 files\n\n -Modified between 09:05:00 - 7.3.2005  and  18:30:00 - 9.3.2005\n\n "
         "successfully removed from the database.",
         ui::Icon::Information},
        {"time, none", RemoveTimeCommand(now), [](AddCriteria&) {}, 0,
         "There are no files \n\n -Created before " + nowText + "\n\n in the database to remove.",
         ui::Icon::Warning},
        {"attributes", RemoveAttributesCommand(),
         [](AddCriteria& c) {
             c.attributes.readOnly = true;
             c.attributes.hidden = true;
         },
         2,
         "2 Files with\n \n -Read-only attributes\n -Hidden attributes\n\n successfully removed "
         "from the database.",
         ui::Icon::Information},
        {"attributes, none ticked", RemoveAttributesCommand(), [](AddCriteria&) {}, 1,
         "1 File without any attributes\n \n\n successfully removed from the database.",
         ui::Icon::Information},
        {"attributes, any", RemoveAttributesCommand(),
         [](AddCriteria& c) { c.attributes.any = true; }, 0,
         "There are no files with\n \n -Any attributes\n\n in the database to remove.",
         ui::Icon::Warning},
        {"contents, whole word", RemoveContentsCommand(),
         [](AddCriteria& c) {
             // The spaces inside the quotes of the expected text mark a whole-word search; the
             // combination below, with wholeWord off, prints its text without them.
             c.text = "abc";
             c.wholeWord = true;
         },
         2, "2 files\n\n -Containing text: \" abc \"\n\n successfully removed from the database.",
         ui::Icon::Information},
        {"abilities", RemoveAbilitiesCommand(), [](AddCriteria& c) { c.communicate = true; }, 2,
         "2 files with\n\n -Communication abilities\n\n successfully removed from the database.",
         ui::Icon::Information},
        {"abilities, none", RemoveAbilitiesCommand(),
         [](AddCriteria& c) {
             c.communicate = true;
             c.coreSystem = true;
             c.cookieIndex = true;
         },
         0,
         "There are no files with\n\n -Communication abilities\n\n -Core operating system "
         "functionality\n\n -Cookies\n\n in the database to remove.",
         ui::Icon::Warning},
        {"combination", RemoveCombinationCommand(now),
         [](AddCriteria& c) {
             // A location of * is left out of the summary, while a text of * is printed as it is.
             // With no ability ticked there is no ability line.
             c.location = "*";
             c.sizeTest = SizeTest::LargerThan;
             c.sizeFirst = 0;
             c.extension = "TMP";
             c.timeKind = TimeKind::Modified;
             c.firstMoment = Moment(18, 30, 0, 9, 3, 2005);
             c.text = "*";
             c.attributes.any = true;
         },
         3,
         "3 files\n\n -Larger than 0 Bytes \n\n -Type 'TMP'\n\n -Modified  before 18:30:00 - "
         "9.3.2005\n\n -Containing text: \"*\"\n\n -Any attributes \n\n\n successfully removed "
         "from the database.",
         ui::Icon::Information},
        {"combination, as it opens", RemoveCombinationCommand(now),
         [](AddCriteria& c) { c.location = "*"; }, 0,
         "There are no files \n\n -Equal to 0 Bytes \n\n -Type ''\n\n -Created  before " + nowText +
             "\n\n -Containing text: \"\"\n\n -Without any attributes \n\n\n in the database.",
         ui::Icon::Warning},
        {"combination, located, abilities", RemoveCombinationCommand(now),
         [](AddCriteria& c) {
             // An extension of * drops the type line, whereas an empty one is printed as Type ''
             // in the case above. The communication and core system lines end in a full stop here,
             // but the communication line has none when nothing was removed, as in the next case.
             c.location = "/srv";
             c.extension = "*";
             c.text = "*";
             c.communicate = true;
             c.coreSystem = true;
             c.cookieIndex = true;
             c.attributes.readOnly = true;
         },
         1,
         "1 file located in /srv\n\n -Equal to 0 Bytes \n\n -Created  before " + nowText +
             "\n\n -Containing text: \"*\"\n\n -Communication abilities.\n\n -Core operating "
             "system functionality.\n\n -Cookies\n\n -Read-only attributes\n\n successfully "
             "removed from the database.",
         ui::Icon::Information},
        {"combination, located, none", RemoveCombinationCommand(now),
         [](AddCriteria& c) {
             c.location = "/srv";
             c.extension = "*";
             c.text = "*";
             c.communicate = true;
         },
         0,
         "There are no files located in /srv\n\n -Equal to 0 Bytes \n\n -Created  before " +
             nowText +
             "\n\n -Containing text: \"*\"\n\n -Communication abilities\n\n -Without any "
             "attributes \n\n\n in the database.",
         ui::Icon::Warning},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddCriteria chosen = c.command.presets;
        c.choose(chosen);
        ScriptedPrompter prompter;
        // commandFor turns the chosen criteria into the command that carries the summary. Calling
        // the summary directly leaves out the database, the window and the removal itself.
        c.command.commandFor(chosen).summary(c.removed, prompter);
        ASSERT_EQ(prompter.shown().size(), 1u);
        EXPECT_EQ(prompter.shown()[0].text, c.text);
        EXPECT_EQ(prompter.shown()[0].icon, c.icon);
    }
}

// The dialogs open on their presets and come back, as the user left them, while what they hold
// can't be used: no location (the combination says so first), no text, no ability. A Cancel at any
// showing opens no window and changes nothing.
TEST(RemoveCommands, DialogsComeBackUntilTheirChoicesCanBeUsedAndCancelChangesNothing) {
    struct Case {
        const char* name;
        RemoveCriteriaCommand command;
        std::function<void(AddCriteria&)> unusable;
        std::vector<std::string> messages;
    };
    const LocalMoment now = LocalNow();
    // Each case flips options that don't supply what is missing, so a dialog that reopened on its
    // presets would fail the comparison below. Only the combination gives a message; the other
    // three come back silently.
    const std::vector<Case> cases{
        {"location", RemoveLocationCommand(), [](AddCriteria& c) { c.notifyListed = true; }, {}},
        {"contents",
         RemoveContentsCommand(),
         [](AddCriteria& c) {
             c.matchCase = true;
             c.textOnly = false;
         },
         {}},
        {"abilities", RemoveAbilitiesCommand(), [](AddCriteria& c) { c.matchCase = true; }, {}},
        {"combination",
         RemoveCombinationCommand(now),
         [](AddCriteria& c) {
             c.wholeWord = true;
             c.cookieIndex = true;
         },
         {kRemoveLocationMissingText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalFixture f;
        const std::string before = platform::ReadWholeFile(f.database);
        AddCriteria unusable = c.command.presets;
        c.unusable(unusable);
        ScriptedDialog dialog;
        // The empty optional is Cancel. Coming second, it makes the dialog show exactly twice:
        // once on the presets, once on the rejected answer.
        dialog.answers = {unusable, std::nullopt};

        const RemovalOutcome outcome = RunRemoveCommand(f.context(), c.command, dialog.function());

        EXPECT_EQ(outcome.end, RemoveEnd::NotRun);
        ASSERT_EQ(dialog.shown.size(), 2u);
        EXPECT_EQ(dialog.shown[0], c.command.presets);
        EXPECT_EQ(dialog.shown[1], unusable);
        EXPECT_EQ(f.prompter.texts(), c.messages);
        EXPECT_FALSE(f.window.finished());
        EXPECT_EQ(platform::ReadWholeFile(f.database), before);
    }
}

// Other tests count on these values: the size case above sets just sizeFirst and relies on
// EqualTo, the time case relies on Before. Presets equal to AddCriteria{} mean that the dialog
// opens with nothing but the defaults.
TEST(RemoveCommands, PresetsAreThoseEachDialogOpensWith) {
    const LocalMoment now = LocalNow();
    EXPECT_EQ(RemoveSizeCommand().presets.sizeTest, SizeTest::EqualTo);
    const AddCriteria time = RemoveTimeCommand(now).presets;
    EXPECT_EQ(time.timeKind, TimeKind::Created);
    EXPECT_EQ(time.timeTest, TimeTest::Before);
    EXPECT_EQ(time.firstMoment, now);
    EXPECT_EQ(time.secondMoment, now);
    const AddCriteria combination = RemoveCombinationCommand(now).presets;
    EXPECT_EQ(combination.sizeTest, SizeTest::EqualTo);
    EXPECT_EQ(combination.timeTest, TimeTest::Before);
    EXPECT_TRUE(combination.textOnly);
    EXPECT_TRUE(RemoveContentsCommand().presets.textOnly);
    EXPECT_EQ(RemoveTypeCommand().presets, AddCriteria{});
    EXPECT_EQ(RemoveAttributesCommand().presets, AddCriteria{});
}

// The size command ends with "Ready" in the status pane; the others leave the status bar alone,
// and no pass steps it.
TEST(RemoveCommands, OnlyTheSizeCommandSetsTheStatusPane) {
    for (const bool size : {true, false}) {
        RemovalFixture f;
        const RemoveCriteriaCommand command = size ? RemoveSizeCommand() : RemoveTypeCommand();
        ScriptedDialog dialog;
        // The size preset, equal to 0 bytes, matches no fixture file, so Ready is expected even
        // from a run that removes nothing.
        dialog.answers = {command.presets};
        RunRemoveCommand(f.context(), command, dialog.function());
        // The whole list of events is compared, so a step in between would fail this too.
        EXPECT_EQ(f.status.events,
                  size ? std::vector<std::string>{"end Ready"} : std::vector<std::string>{});
    }
}

} // namespace
} // namespace testsupport
