/*
 * Checks the table of database kinds, and the code that reads it, against values spelled out here.
 * The first tests compare each row with a hand-written copy and look kinds up by letter; the next
 * tries to add rows whose ids clash and requires a refusal. Later tests follow suffixes and
 * letters from the table into file paths and into the setup for a password change. The last ones
 * each build their own KindEntryPointTable, register callbacks per kind and call them through it.
 * The kind table is shared by these tests, so none of them may leave a row behind.
 */
#include "session/DatabaseKind.h"

#include "session/KindEntryPoints.h"
#include "session/PasswordChangeKinds.h"
#include "session/ShellCommands.h"
#include "support/RecordingProgress.h"
#include "ui/Progress.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using session::Kind;

namespace {

using Words = std::vector<std::string>;

// The rows of kExpected fill these fields by position, so a field added or moved here has to be
// added or moved at the same place in each of them. Two neighbouring strings swapped would still
// compile and show up only as a failed comparison.
struct ExpectedRow {
    Kind kind;
    // Empty for both File Contents and Complete System, so an empty letter can't identify a kind
    // and looking one up gives no result.
    std::string indexLetter;
    bool backupStore;
    bool digest;
    // Suffixes in table order, each put straight after the path of the database: "d" for a
    // directory database at P means a file at P + "d".
    Words companions;
    Words componentLetters;
    std::string reportName;
    // Empty for the complete system, which therefore adds nothing to the saved-report letters that
    // the password-change test expects.
    std::optional<char> savedLetter;
    std::string createTitle;
    std::string openTitle;
    std::string openHelp;
    std::string checkHelp;
    std::string quickStartHelp;
};

// What is on disk and in the Database Index today, written out by hand so that a slip in the
// table shows here.
const ExpectedRow kExpected[] = {
    {Kind::FileContents,
     "",
     true,
     true,
     {},
     {},
     "FileChk",
     'F',
     "Create a new file database.",
     "Open Database",
     "databasesopen.html",
     "filechanges.html",
     "quickstartfiles.html"},
    {Kind::DirectoryStructure,
     "D",
     false,
     false,
     {"d", "a", "Bn"},
     {},
     "DirChk",
     'D',
     "Create a new directory structure database.",
     "Select a Directory Structure Database To Be Checked",
     "selectcheck.html",
     "dirscheck.html",
     "quickstartdir.html"},
    {Kind::Permissions,
     "P",
     false,
     false,
     {},
     {},
     "PermsChk",
     'P',
     "Create a new permissions database.",
     "Select a Permissions Database To Be Checked",
     "selectcheck.html",
     "permscheck.html",
     "quickstartperm.html"},
    {Kind::Registry,
     "R",
     false,
     false,
     {},
     {},
     "RegChk",
     'R',
     "Create a new registry structure database.",
     "Select a Registry Structure Database To Be Checked",
     "selectcheck.html",
     "regcheck.html",
     "quickstartreg.html"},
    {Kind::Services,
     "S",
     false,
     false,
     {},
     {},
     "ServsChk",
     'S',
     "Create a new services database.",
     "Select a Services Database To Be Checked",
     "selectcheck.html",
     "servscheck.html",
     "quickstartservs.html"},
    {Kind::CompleteSystem,
     "",
     true,
     true,
     {},
     {"D", "P", "R", "S"},
     "",
     std::nullopt,
     "Create a new complete system database.",
     "Select a Complete System Database To Be Checked",
     "selectcheck.html",
     "compcheck.html",
     "quickstartcomp.html"},
};

// Copies the items into owned strings so that whole lists can be compared with one EXPECT_EQ.
// emplace_back constructs each string explicitly, which also accepts a string_view; push_back
// would not, as that conversion is not implicit.
Words AsWords(auto range) {
    Words words;
    for (const auto& item : range)
        words.emplace_back(item);
    return words;
}

} // namespace

TEST(DatabaseKindTable, EachRowHoldsTheFactsOfItsKind) {
    // Fatal on purpose: the loop indexes both tables with the same i, and a shorter kind table
    // would be read past its end.
    ASSERT_EQ(session::DatabaseKinds().size(), std::size(kExpected));
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        const ExpectedRow& want = kExpected[i];
        // The row is looked up by kind, not by position, so the address comparison below proves
        // two things at once: KindRow returns the table's own element, and kExpected lists the
        // kinds in table order.
        const session::DatabaseKind& row = session::KindRow(want.kind);
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(&session::DatabaseKinds()[i], &row); // mode-button order
        EXPECT_EQ(row.indexLetter, want.indexLetter);
        EXPECT_EQ(row.hasBackupStore, want.backupStore);
        EXPECT_EQ(row.hasDigest, want.digest);
        // The order counts here: {"d", "a", "Bn"} in another order fails.
        EXPECT_EQ(AsWords(row.companionSuffixes), want.companions);
        Words letters;
        for (const session::Component& component : row.components)
            letters.emplace_back(component.letter);
        EXPECT_EQ(letters, want.componentLetters);
        EXPECT_EQ(row.reportName, want.reportName);
        EXPECT_EQ(row.savedReportLetter, want.savedLetter);
        EXPECT_EQ(row.createTitle, want.createTitle);
        EXPECT_EQ(row.openTitle, want.openTitle);
        // The one help topic that is the same for each kind, hence no field for it in ExpectedRow.
        EXPECT_EQ(row.createHelpTopic, "databasescreate.html");
        EXPECT_EQ(row.openHelpTopic, want.openHelp);
        EXPECT_EQ(row.checkHelpTopic, want.checkHelp);
        EXPECT_EQ(row.quickStartHelpTopic, want.quickStartHelp);
    }
}

// Checks the letter and the kind in both directions. It can use the row's own component list
// because that leaves out the entry with the empty letter, for which KindOfIndexField gives no
// kind.
TEST(DatabaseKindTable, AComponentIsTheKindItsLetterMarks) {
    for (const session::Component& component : session::KindRow(Kind::CompleteSystem).components) {
        EXPECT_EQ(session::KindOfIndexField(component.letter), component.kind);
        EXPECT_EQ(session::KindRow(component.kind).indexLetter, component.letter);
    }
}

TEST(DatabaseKindTable, FindsTheKindBehindLettersAndFields) {
    struct FieldCase {
        std::string field;
        std::optional<Kind> kind;
    };
    // The cases without a kind are near misses: "d" is a companion suffix and differs from "D"
    // only in case, "F" is a letter for saved reports but not for the index, and "12" is a plain
    // number.
    const FieldCase fields[] = {
        {"D", Kind::DirectoryStructure},
        {"P", Kind::Permissions},
        {"R", Kind::Registry},
        {"S", Kind::Services},
        {"12", std::nullopt},
        {"", std::nullopt},
        {"d", std::nullopt},
        {"F", std::nullopt},
    };
    for (const FieldCase& c : fields)
        EXPECT_EQ(session::KindOfIndexField(c.field), c.kind) << '"' << c.field << '"';

    EXPECT_EQ(session::KindOfSavedReportLetter('F'), Kind::FileContents);
    EXPECT_EQ(session::KindOfSavedReportLetter('D'), Kind::DirectoryStructure);
    // Neither an unassigned letter nor the lower-case form of an assigned one may match.
    EXPECT_EQ(session::KindOfSavedReportLetter('C'), std::nullopt);
    EXPECT_EQ(session::KindOfSavedReportLetter('f'), std::nullopt);
}

// A row that takes an id or a letter another kind or the main window already has is refused as it
// is added, naming what it shares and with whom, and the table stays as it was.
TEST(DatabaseKindTable, ARowSharingAnIdWithAnotherIsRefusedAsItIsAdded) {
    // The starting point for each case, with ids and letters that clash with nothing. Its kind is
    // one the table already has, yet the refusals expected below speak only of the changed id. The
    // three numbers in mode must stay unused by the other kinds and the main window, or a refusal
    // would name a different clash.
    const session::DatabaseKind free = {
        .kind = Kind::FileContents,
        .name = "Newcomer",
        .indexLetter = "N",
        .hasBackupStore = false,
        .hasDigest = false,
        .completeWhenCreatedEmpty = false,
        .reportName = "NewChk",
        .savedReportLetter = 'N',
        .createTitle = "",
        .openTitle = "",
        .createHelpTopic = "",
        .openHelpTopic = "",
        .checkHelpTopic = "",
        .quickStartHelpTopic = "",
        .trayChangeTip = "",
        .mode = {.command = 40410, .menu = 40411, .quickStartCommand = 40412},
    };
    // Each case spoils one field of the free row. The command cases cross roles as well: 32874 as
    // a mode command must be found among the quick-start commands, and a row may not use 40410 for
    // both of its own commands. kRecentFile1 + 3 comes to 57619, so the main window's claim has to
    // reach beyond the first recent-file command.
    const struct {
        // A plain function pointer is enough because the lambdas capture nothing; one with a
        // capture would not convert.
        void (*slip)(session::DatabaseKind& row);
        // Only the middle of the message: the comparison below puts the kind's name in front and
        // the full stop behind.
        std::string refusal;
    } cases[] = {
        {[](auto& row) { row.mode.command = shell::cmd::kDirectoryStructureMode; },
         "its mode command (command 303) is already the Directory Structure kind's mode command"},
        {[](auto& row) { row.mode.command = 32874; },
         "its mode command (command 32874) is already the Directory Structure kind's quick-start "
         "command"},
        {[](auto& row) { row.mode.quickStartCommand = shell::cmd::kCreateDatabase; },
         "its quick-start command (command 32797) is already the main window's"},
        {[](auto& row) { row.mode.command = shell::cmd::kRecentFile1 + 3; },
         "its mode command (command 57619) is already the main window's"},
        {[](auto& row) { row.mode.quickStartCommand = row.mode.command; },
         "its quick-start command (command 40410) is already its mode command"},
        {[](auto& row) { row.mode.menu = 605; },
         "its menu (menu 605) is already the Directory Structure kind's menu"},
        {[](auto& row) { row.mode.menu = shell::menu::kReport; },
         "its menu (menu 623) is already the main window's"},
        {[](auto& row) { row.indexLetter = "S"; },
         "its Database Index letter (letter S) is already the Services kind's Database Index "
         "letter"},
        {[](auto& row) { row.savedReportLetter = 'F'; },
         "its saved-report letter (saved-report letter F) is already the File Contents kind's "
         "saved-report letter"},
    };
    const size_t rows = session::DatabaseKinds().size();
    for (const auto& c : cases) {
        // A new copy each time, so that the slip of one case doesn't carry over into the next.
        session::DatabaseKind row = free;
        c.slip(row);
        try {
            session::AddKind(row);
            // Reached only if AddKind returned. The failure is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "added: " << c.refusal;
        } catch (const std::logic_error& refused) {
            EXPECT_EQ(refused.what(), "The kind \"Newcomer\" can't be added: " + c.refusal + ".");
        }
    }
    EXPECT_EQ(session::DatabaseKinds().size(), rows);
}

TEST(DatabaseKindTable, AttachedNamesAreCompanionsComponentsAndTheirCompanions) {
    // Sorted because the order of this list is not part of what is checked. Upper case sorts
    // before lower case, which puts "DLs" ahead of "Dd" and "a" near the end.
    Words suffixes = session::AttachedSuffixes();
    std::sort(suffixes.begin(), suffixes.end());
    // The directory component keeps "a" and "Bn" beside the complete system itself, not at P +
    // "Da".
    EXPECT_EQ(suffixes, (Words{"Bn", "D", "DLs", "Dd", "Ls", "P", "R", "S", "a", "d"}));

    const auto components = session::KindRow(Kind::CompleteSystem).components;
    // Fatal, because the lines below index the list at 0 and 2.
    ASSERT_EQ(components.size(), 4u);
    // The directory component's "d" follows its own letter and becomes "Dd", while "a" and "Bn" go
    // without the "D".
    EXPECT_EQ(session::ComponentSuffixes(components[0]), (Words{"D", "Dd", "a", "Bn"}));
    EXPECT_EQ(session::ComponentSuffixes(components[2]), (Words{"R"}));

    // Not simply ComponentSuffixes applied to each component: "/db/fullDLs" is in this list
    // although the directory component's suffixes above don't include "DLs".
    EXPECT_EQ(session::ComponentPaths("/db/full"),
              (Words{"/db/fullD", "/db/fullDd", "/db/fulla", "/db/fullBn", "/db/fullDLs",
                     "/db/fullP", "/db/fullR", "/db/fullS"}));
}

// The full component list begins with File Contents under an empty letter, because that part lives
// in the complete system's own file.
TEST(DatabaseKindTable, ComponentsHaveOneOrderFromTheCompleteSystemsOwnFile) {
    std::vector<Kind> kinds;
    Words letters;
    for (const session::Component& component : session::kCompleteSystemComponents) {
        kinds.push_back(component.kind);
        letters.emplace_back(component.letter);
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::FileContents, Kind::DirectoryStructure,
                                        Kind::Permissions, Kind::Registry, Kind::Services}));
    EXPECT_EQ(letters, (Words{"", "D", "P", "R", "S"}));
    // The row lists the components in files of their own, the same entries in the same order.
    const auto own = session::KindRow(Kind::CompleteSystem).components;
    // The row's list is one shorter and must be the tail of the same array, not a copy: own[0] has
    // the address of entry 1, own[3] that of entry 4.
    ASSERT_EQ(own.size() + 1, session::kCompleteSystemComponents.size());
    for (size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(&own[i], &session::kCompleteSystemComponents[i + 1]);

    // An empty letter leaves the path unchanged.
    EXPECT_EQ(session::ComponentPath("/db/full", Kind::FileContents), "/db/full");
    EXPECT_EQ(session::ComponentPath("/db/full", Kind::Permissions), "/db/fullP");
    EXPECT_EQ(session::ComponentPath("/db/full", Kind::DirectoryStructure), "/db/fullD");
    // The complete system is not a component of itself, so there is no path to give and the call
    // must throw.
    EXPECT_THROW(session::ComponentPath("/db/full", Kind::CompleteSystem), std::logic_error);
    // The leading empty suffix stands for the database file itself. For a directory database on
    // its own, "a" and "Bn" follow its own path, unlike when it is a component.
    EXPECT_EQ(session::DatabaseSuffixes(Kind::DirectoryStructure), (Words{"", "d", "a", "Bn"}));
    EXPECT_EQ(session::DatabaseSuffixes(Kind::Registry), (Words{""}));
}

// The directory component of a complete system at P + "D" keeps "a" and "Bn" at P + "a" and
// P + "Bn", so a password change must look for them there.
TEST(DatabaseKindTable, PasswordChangeReKeysEachKindsCompanionsAndSavedReports) {
    crypto::PasswordChangeSetup setup;
    // Filled beforehand to prove that the call replaces the letters instead of appending to them;
    // appended ones would show in the final comparison.
    setup.savedReportLetters = "stale";
    session::FillPasswordChangeKinds(setup);
    // The directory structure is the one kind with companions, so the others must not appear with
    // empty lists.
    ASSERT_EQ(setup.companions.size(), 1u);
    EXPECT_EQ(setup.companions[0].indexLetter, "D");
    EXPECT_EQ(setup.companions[0].suffixes, (Words{"d", "a", "Bn"}));
    // The part of the suffixes that is looked for beside the complete system when the owner is its
    // component; "d" is missing because it stays with the component.
    EXPECT_EQ(setup.companions[0].besideOwner, (Words{"a", "Bn"}));
    // Sorted since only the set of letters matters. The five kinds with a saved-report letter give
    // D, F, P, R and S.
    std::string letters = setup.savedReportLetters;
    std::sort(letters.begin(), letters.end());
    EXPECT_EQ(letters, "DFPRS");
}

// Every component kind takes the one context: the driver's path, window section and backup
// choice reach it, and a cancel it sets reaches the driver.
TEST(KindEntryPointTable, AComponentStepSharesTheRunsContextWithItsDriver) {
    session::KindEntryPointTable table;
    std::string seen;
    // The callback writes to seen by reference and to progress and cancel through the context,
    // which gives the test a trace of each value passed in either direction.
    table.registerKind(
        Kind::DirectoryStructure, {.componentCreate = [&](const session::ComponentContext& run) {
            seen = run.completeSystemPath + " " + std::to_string(run.fileBackupChoice);
            run.progress.setText(ui::progress_ids::kFile, "walking");
            run.cancel.creationCancelled = true;
        }});
    testsupport::RecordingProgress progress;
    session::ComponentCancelState cancel;
    // The context is filled by position: path, progress, cancel state, backup choice. The callback
    // gets it as const and can still set the cancel flag, because that member refers to the
    // driver's object.
    table.of(Kind::DirectoryStructure).componentCreate({"/db/full", progress, cancel, 2});
    EXPECT_EQ(seen, "/db/full 2");
    EXPECT_EQ(progress.text(ui::progress_ids::kFile), "walking");
    EXPECT_TRUE(cancel.creationCancelled);
    // Cancelling a creation must leave the flag for the complete check alone.
    EXPECT_FALSE(cancel.completeCheckCancelled);
    // A kind with nothing registered still has an entry; its callback is empty and tests false, so
    // a caller can ask before calling.
    EXPECT_FALSE(table.of(Kind::Registry).componentCheck);
}

TEST(KindEntryPointTable, CommandsFollowWhatIsRegistered) {
    session::KindEntryPointTable table;
    for (const session::DatabaseKind& row : session::DatabaseKinds()) {
        // Before anything is registered, File Contents can already be created, while no kind can
        // be checked.
        EXPECT_EQ(table.canCreate(row.kind), row.kind == Kind::FileContents) << row.name;
        EXPECT_FALSE(table.canCheck(row.kind)) << row.name;
    }
    std::string checked;
    // Registering one kind must enable both of its commands and leave its neighbours as they were,
    // which the Services line below confirms.
    table.registerKind(Kind::Registry, {.create = [](const std::string&) {},
                                        .check = [&] { checked = "registry"; }});
    EXPECT_TRUE(table.canCreate(Kind::Registry));
    EXPECT_TRUE(table.canCheck(Kind::Registry));
    EXPECT_FALSE(table.canCheck(Kind::Services));
    table.of(Kind::Registry).check();
    EXPECT_EQ(checked, "registry");
}

// Every row of the kind table has its slots, so registering any kind at start-up finds its place.
TEST(KindEntryPointTable, HoldsASlotForEveryRowOfTheKindTable) {
    session::KindEntryPointTable table;
    std::vector<std::string_view> shown;
    for (const session::DatabaseKind& row : session::DatabaseKinds()) {
        ASSERT_NO_THROW(table.registerKind(
            row.kind, {.check = [] {}, .componentCheck = [](const session::ComponentContext&) {}}))
            << row.name;
        // The name is captured by value so that each callback keeps its own; the loop variable is
        // gone by the time the callbacks run.
        ASSERT_NO_THROW(table.registerReportView(row.kind, [&, name = row.name] {
            shown.push_back(name);
        })) << row.name;
    }
    // A second loop, so that each kind is tested after all are registered and one that overwrote
    // another's slot would be noticed.
    for (const session::DatabaseKind& row : session::DatabaseKinds()) {
        EXPECT_TRUE(table.canCheck(row.kind)) << row.name;
        EXPECT_TRUE(table.showReport(row.kind)) << row.name;
    }
    // showReport has to run the callback as well as return true, and run one per call, or this
    // count would differ.
    EXPECT_EQ(shown.size(), session::DatabaseKinds().size());
}
