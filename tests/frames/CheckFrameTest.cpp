// The frames every kind's comparison runs in, driven with the list kind of tests/support: the
// standalone check, the component check and the logged pass give the same changes in the same
// order, and Cancel leaves what each frame promises.

#include "frames/CheckFrame.h"

#include "crypto/EncryptedFile.h"
#include "platform/FileTime.h"
#include "platform/RecordText.h"
#include "schedule/ComparisonPass.h"
#include "session/KindEntryPoints.h"
#include "session/PasswordCheck.h"
#include "support/CheckRuns.h"
#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/ListKind.h"
#include "support/RecordingLogMailer.h"
#include "support/RecordingProgressRef.h"
#include "support/RecordingSoundPlayer.h"
#include "support/ScopedTimeZone.h"
#include "ui/FailureText.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testsupport::ListItems;

// The same kind goes to the frames, the report view and the report reader, so a report stored by
// one is looked for under the same kind by the others.
constexpr session::Kind kKind = session::Kind::DirectoryStructure;
// The mark of the component's section in the complete-system window.
constexpr int kSectionMark = 1207;

using ScriptedWindows = testsupport::ScriptedCheckWindows;
using NoShow = testsupport::FixedPassShow;

// The list kind with a list kept beside its database, as a kind with companions has: the open
// step is to open it for the comparison.
struct CompanionComparison : testsupport::ListComparison {
    bool withCompanion = false;
    std::optional<std::string> taken; // the companion's text as the open step handed it over
    bool leftOut = false;

    // Without a companion the open step gets an empty set, which is what most tests here run with.
    // The list's path is the database's path with L added, and a test that sets withCompanion has
    // to write that file first. Both callbacks capture this, so the comparison must stay in place
    // while the open step uses them.
    store::Companions companions(const std::string& path) override {
        if (!withCompanion)
            return {};
        return {.lists = {{.path = path + "L",
                           .iv = crypto::IndexIv(),
                           .take = [this](std::string_view text,
                                          const std::string&) { taken = std::string(text); },
                           .leftOut = [this] { leftOut = true; }}}};
    }
};

// An installation with one registered list database and one comparison that all three frames
// share. A test changes comparison, windows or the prompter first, then calls standalone(),
// component() or loggedPass(), and reads the outcome back through report(), lastChecked() and the
// counters. The time zone is held at UTC for as long as the fixture lives.
struct FrameFixture : testsupport::Installation {
    testsupport::ScopedTimeZone utc{"UTC"};
    const std::string db = databasePath("list.db");
    CompanionComparison comparison;
    ScriptedWindows windows;
    session::KindEntryPointTable table;
    int reportsShown = 0;
    // The main window's integrity pane was emptied of the self-check's verdict.
    bool paneEmptied = false;
    std::vector<std::string> helpTopics; // opened through the main window's help opener
    const std::string reportPath = installFolder + "DirChk084261495k";

    // Recorded a..d; now b changed, c gone, e and f new.
    FrameFixture() {
        testsupport::MakeListDatabase(*this, db, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
        comparison.now = {{"a", "1"}, {"b", "20"}, {"d", "4"}, {"e", "5"}, {"f", "6"}};
        // Answers the standalone check's choice of database; a test resets it to stand for a
        // cancelled dialog.
        windows.chosen = db;
        // The view is only counted, so a test can tell a report that was shown from one that was
        // merely stored.
        table.registerReportView(kKind, [this] { ++reportsShown; });
    }

    frames::CheckEnd standalone() {
        // The run is made anew for each call, but it works on the fixture's comparison, so a hook
        // or an unreadable item set there beforehand takes effect in whichever frame runs.
        frames::KindComparisonRun<testsupport::ListChange> run(comparison,
                                                               testsupport::ListReportFormat());
        return frames::RunStandaloneCheck(
            {.kind = kKind,
             .store = store(),
             .settings = settings,
             .windows = windows,
             .entryPoints = table,
             .itemId = ui::progress_ids::kCheckFile,
             .completion = {.fields = {ui::progress_ids::kCheckFile, ui::progress_ids::kScanTotal},
                            .markId = 0},
             .hooks = {
                 .openHelp = [this](const std::string& topic) { helpTopics.push_back(topic); },
                 .clearIntegrityPane = [this] { paneEmptied = true; }}},
            run);
    }

    // The caller owns the section and the cancel state and can inspect both afterwards. It also
    // picks the report's path, so a component report can stand beside the standalone one without
    // replacing it.
    frames::ComponentOutcome component(ui::Progress& section, session::ComponentCancelState& cancel,
                                       const std::string& path) {
        frames::KindComparisonRun<testsupport::ListChange> run(comparison,
                                                               testsupport::ListReportFormat());
        return frames::RunComponentCheck(
            {.store = store(),
             .settings = settings,
             .path = db,
             .section = section,
             .cancel = cancel,
             .report = session::KindReport(kKind, path),
             .itemId = ui::progress_ids::kCheckFile,
             .completion = {.fields = {ui::progress_ids::kCheckFile}, .markId = kSectionMark}},
            run);
    }

    // One logged pass; returns the session log.
    std::string loggedPass(schedule::PassShow& show) {
        // Scheduling state and mailer are local, so nothing in them carries over from one pass to
        // the next. The log is read back only after the pass has returned.
        schedule::SchedulingState scheduling;
        testsupport::RecordingLogMailer mailer;
        schedule::ComparisonPass<testsupport::ListChange> kind(
            {.kind = kKind,
             .comparison = comparison,
             .logChange = testsupport::LogListChange,
             .shownName = {},
             .totals = {},
             .show = show});
        testsupport::RunScheduledPass(*this, db, kind, 1767225598, mailer, scheduling);
        return testsupport::SessionLog(*this);
    }

    std::string report(const std::string& path) {
        return session::KindReport(kKind, path).read(store()).text;
    }
    std::optional<std::string> lastChecked() {
        const std::optional<platform::FileTime> time = lastCheckedTime();
        if (!time)
            return std::nullopt;
        return std::to_string(time->value);
    }
    // Gives no value both when the database has no record and when its record holds no time. A
    // test that expects a time therefore proves that the record is still there as well.
    std::optional<platform::FileTime> lastCheckedTime() {
        const auto record = crypto::FindDatabaseIndexRecord(indexText(), db);
        if (!record || !record->lastChecked)
            return std::nullopt;
        return *record->lastChecked;
    }
};

// The order is that of the comparison: b was 2 and is 20, c is recorded but gone, e and f are not
// recorded. The equal items a and d do not appear.
const std::vector<std::string> kChanged = {"b", "c", "e", "f"};

TEST(CheckFrames, EveryFrameGivesTheSameChangesInTheSameOrder) {
    FrameFixture f;
    // The answer is given before the run because the window waits for it at the end, inside
    // standalone(). True leads to the report being shown, false to its being dropped.
    f.windows.window.answerWith(true);
    EXPECT_EQ(f.standalone(), frames::CheckEnd::ReportShown);
    EXPECT_EQ(f.reportsShown, 1);
    // Four is the number of recorded items, a to d, and not the five that are there now.
    EXPECT_EQ(f.windows.entries, 4);
    EXPECT_EQ(f.windows.window.position(), ui::kProgressUpper);
    // The standalone report is kept as the measure for the component's, which is compared with it
    // as a whole text further down and not just by its names.
    const std::string standaloneReport = f.report(f.reportPath);
    EXPECT_EQ(testsupport::ReportedNames(standaloneReport), kChanged);
    EXPECT_TRUE(f.lastChecked()) << "the check is recorded";
    EXPECT_FALSE(f.paneEmptied) << "the verdict stays beside its report";
    for (const int field : {ui::progress_ids::kCheckFile, ui::progress_ids::kScanTotal})
        EXPECT_EQ(f.windows.window.text(field), "Complete.") << field;
    EXPECT_EQ(f.windows.window.statusIcon(), ui::Progress::StatusIcon::Complete);

    testsupport::RecordingProgress section;
    session::ComponentCancelState cancel;
    const std::string componentPath = f.installFolder + "component report";
    const frames::ComponentOutcome outcome = f.component(section, cancel, componentPath);
    EXPECT_TRUE(outcome.checked);
    EXPECT_FALSE(cancel.completeCheckCancelled);
    EXPECT_EQ(section.text(ui::progress_ids::kCheckFile), "Complete.");
    // A component shares its window with others, so its icon is looked up under the mark of its
    // own section, while the standalone window has a single one.
    EXPECT_EQ(section.statusIconAt(kSectionMark), ui::Progress::StatusIcon::Complete);
    EXPECT_EQ(section.position(), ui::kProgressUpper);
    EXPECT_EQ(f.report(componentPath), standaloneReport);

    testsupport::RecordingSoundPlayer sound;
    NoShow show(sound);
    EXPECT_EQ(testsupport::LoggedNames(f.loggedPass(show)), kChanged);
    // One prompter serves all three runs, so this shows that none of them raised a message.
    EXPECT_TRUE(f.prompter.texts().empty());
}

// An item that cannot be read is written by the kind's format where the comparison met it.
TEST(CheckFrames, AnUnreadableItemTakesItsPlaceInTheReport) {
    FrameFixture f;
    // The first item is chosen so that its row has to stand at the very start of the report, ahead
    // of the change to b.
    f.comparison.unreadable = {"a"};
    f.windows.window.answerWith(true);
    ASSERT_EQ(f.standalone(), frames::CheckEnd::ReportShown);
    const std::string report = f.report(f.reportPath);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // report begins with this row. The literal is split because a is a hex digit: written in one
    // piece, the escape would run on and take it in.
    EXPECT_EQ(report.rfind("UNREAD\x7f"
                           "a\x7f",
                           0),
              0u)
        << report;
    // The unread row is not counted among the changed names, and the changes after it are still
    // found.
    EXPECT_EQ(testsupport::ReportedNames(report), kChanged);
}

TEST(CheckFrames, CancelWhileComparingStoresNothingInAnyFrame) {
    {
        SCOPED_TRACE("standalone");
        FrameFixture f;
        // An earlier report makes two outcomes distinguishable: a cancelled check must neither
        // overwrite what is stored nor delete it.
        session::KindReport(kKind, f.reportPath).write("earlier report", f.store());
        const std::string index = f.indexText();
        bool paneEmptiedAtThePress = false;
        // The hook runs inside the comparison, when it reaches b. Reading paneEmptied straight
        // after the press shows that the press itself emptied the pane, and not some later step of
        // the frame.
        f.comparison.onItem = [&f, &paneEmptiedAtThePress](const std::string& name) {
            if (name == "b") {
                f.windows.window.pressCancel();
                paneEmptiedAtThePress = f.paneEmptied;
            }
        };
        EXPECT_EQ(f.standalone(), frames::CheckEnd::Cancelled);
        EXPECT_TRUE(paneEmptiedAtThePress) << "Cancel is wired to the integrity pane";
        EXPECT_EQ(f.report(f.reportPath), "earlier report");
        EXPECT_EQ(f.indexText(), index) << "no check is recorded";
        EXPECT_TRUE(f.windows.window.finished());
        // A cancelled check closes its window without the final wait, so no answer is prepared in
        // this block.
        EXPECT_EQ(f.windows.window.waits(), 0);
        EXPECT_NE(f.windows.window.text(ui::progress_ids::kScanTotal), "Complete.");
        EXPECT_EQ(f.windows.window.statusIcon(), ui::Progress::StatusIcon::None);
    }
    {
        SCOPED_TRACE("component, Cancel in its section");
        FrameFixture f;
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        f.comparison.onItem = [&section](const std::string& name) {
            if (name == "b")
                section.pressCancel();
        };
        const std::string path = f.installFolder + "component report";
        const std::string index = f.indexText();
        EXPECT_FALSE(f.component(section, cancel, path).checked);
        // Cancel in one section reaches the shared state, by which the rest of the complete check
        // learns that it has to stop.
        EXPECT_TRUE(cancel.completeCheckCancelled) << "the run stops with it";
        EXPECT_FALSE(session::KindReport(kKind, path).exists());
        EXPECT_EQ(f.indexText(), index);
        EXPECT_NE(section.text(ui::progress_ids::kCheckFile), "Complete.");
        EXPECT_EQ(section.statusIconAt(kSectionMark), ui::Progress::StatusIcon::None);
    }
    {
        SCOPED_TRACE("component, the run already cancelled");
        FrameFixture f;
        testsupport::RecordingProgress section;
        // Nobody presses Cancel in this section. The flag alone, set before the call, has to keep
        // the component from being checked.
        session::ComponentCancelState cancel{.completeCheckCancelled = true};
        const std::string path = f.installFolder + "component report";
        EXPECT_FALSE(f.component(section, cancel, path).checked);
        EXPECT_FALSE(session::KindReport(kKind, path).exists());
    }
    {
        SCOPED_TRACE("logged pass, the session ends");
        FrameFixture f;
        testsupport::RecordingSoundPlayer sound;
        NoShow show(sound);
        // The session ends when the comparison comes to c. The change to b is already logged by
        // then and stays, while c, e and f are never written.
        f.comparison.onItem = [&show](const std::string& name) {
            if (name == "c")
                show.ending = true;
        };
        const std::string log = f.loggedPass(show);
        EXPECT_EQ(testsupport::LoggedNames(log), std::vector<std::string>{"b"});
    }
    {
        SCOPED_TRACE("logged pass, Cancel in its window");
        FrameFixture f;
        testsupport::RecordingSoundPlayer sound;
        testsupport::RecordingProgress window;
        schedule::WindowPassShow show(
            {.openWindow =
                 [&window](const std::string&) {
                     // The pass owns the object it gets here and may destroy it. Since that object
                     // only refers to the local window, the checks below can still read the window
                     // after the pass.
                     return std::make_unique<testsupport::RecordingProgressRef>(window);
                 },
             .itemId = ui::progress_ids::kCheckFile,
             .tray = nullptr,
             .sound = sound,
             .changeSound = std::nullopt,
             .sessionEnding = {}});
        f.comparison.onItem = [&window](const std::string& name) {
            if (name == "c")
                window.pressCancel();
        };
        const std::string log = f.loggedPass(show);
        EXPECT_EQ(testsupport::LoggedNames(log), std::vector<std::string>{"b"});
        // A press of Cancel is named in the log, so a reader can tell a list of changes that was
        // cut short from a complete one.
        EXPECT_NE(log.find("[ CANCELLED MID CHECK ]"), std::string::npos) << log;
        EXPECT_TRUE(window.finished());
        EXPECT_GT(window.position(), 0) << "the bar follows the items";
        // Stopping at c leaves the bar strictly between its two ends: a and b have moved it, and
        // the remaining items have not filled it.
        EXPECT_LT(window.position(), ui::kProgressUpper);
    }
}

// Help in the check's window opens the main window's help on the topic the window asks for.
TEST(CheckFrames, HelpInTheWindowOpensTheMainWindowsHelp) {
    FrameFixture f;
    // Help is pressed while the first item is compared. The check has to carry on to its end
    // afterwards, as the shown report proves.
    f.comparison.onItem = [&f](const std::string& name) {
        if (name == "a")
            f.windows.window.pressHelp("topic.html");
    };
    f.windows.window.answerWith(true);
    EXPECT_EQ(f.standalone(), frames::CheckEnd::ReportShown);
    EXPECT_EQ(f.helpTopics, std::vector<std::string>{"topic.html"});
}

// The time of the check goes into the database's record once its report is stored; where the
// index can't take it, that is said and the check stands.
TEST(CheckFrames, TheCheckTimeIsRecordedOrSaidWhereItCannotBe) {
    // Four runs: each of the two frames, once with a writable index and once without.
    for (const bool component : {false, true}) {
        for (const bool indexFull : {false, true}) {
            SCOPED_TRACE(std::string(component ? "component" : "standalone") +
                         (indexFull ? ", the index can't be written" : ""));
            FrameFixture f;
            const std::string path =
                component ? f.installFolder + "component report" : f.reportPath;
            const std::string index = f.indexText();
            // The disk under the index fills once the comparison is under way.
            std::optional<testsupport::FailingStore> full;
            if (indexFull)
                f.comparison.onItem = [&f, &full](const std::string& name) {
                    // By the time d is reached the index has been read and the database opened, so
                    // only the later write of the check time fails. The report goes to the install
                    // folder, outside the failing one, and can still be stored.
                    if (name == "d")
                        full.emplace(f.backupFolder, 0);
                };
            f.windows.window.answerWith(true);
            testsupport::RecordingProgress section;
            session::ComponentCancelState cancel;
            // The two readings enclose the run. The recorded time may equal either of them, since
            // the clock may not advance between two calls.
            const platform::FileTime before = platform::FileTimeNow();
            const bool checked = component ? f.component(section, cancel, path).checked
                                           : f.standalone() == frames::CheckEnd::ReportShown;
            const platform::FileTime after = platform::FileTimeNow();
            // The failure is lifted before anything is read back, so the checks below look at the
            // files under normal conditions.
            full.reset();
            EXPECT_TRUE(checked);
            EXPECT_EQ(testsupport::ReportedNames(f.report(path)), kChanged);
            if (indexFull) {
                EXPECT_EQ(f.indexText(), index);
                ASSERT_EQ(f.prompter.texts().size(), 1u);
                // Only the fixed first line is compared; the reason that follows it is left open.
                EXPECT_TRUE(f.prompter.texts()[0].starts_with(
                    std::string(frames::kLastCheckedNotRecordedText) + "\n"))
                    << f.prompter.texts()[0];
            } else {
                const std::optional<platform::FileTime> recorded = f.lastCheckedTime();
                ASSERT_TRUE(recorded);
                EXPECT_GE(recorded->value, before.value);
                EXPECT_LE(recorded->value, after.value);
                EXPECT_TRUE(f.prompter.texts().empty());
            }
        }
    }
}

// A comparison that reads lists beside its database gets them from the open step, in every
// frame.
TEST(CheckFrames, TheOpenStepOpensTheComparisonsCompanionsInEveryFrame) {
    for (const char* frame : {"standalone", "component", "logged pass"}) {
        SCOPED_TRACE(frame);
        FrameFixture f;
        f.comparison.withCompanion = true;
        // Path and IV have to be the ones companions() names, or the open step would not find the
        // list or could not decrypt it.
        crypto::EncryptFromMemory(f.db + "L", "beside\r\n", f.key, crypto::IndexIv());
        f.windows.window.answerWith(true);
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        testsupport::RecordingSoundPlayer sound;
        NoShow show(sound);
        // The name is turned into a string because comparing two char pointers would compare
        // addresses and not letters.
        if (frame == std::string("standalone")) {
            EXPECT_EQ(f.standalone(), frames::CheckEnd::ReportShown);
        } else if (frame == std::string("component")) {
            EXPECT_TRUE(f.component(section, cancel, f.installFolder + "component report").checked);
        } else {
            EXPECT_EQ(testsupport::LoggedNames(f.loggedPass(show)), kChanged);
        }
        // The optional is empty until the take callback runs, so this fails both for a list that
        // was never handed over and for one with altered text.
        EXPECT_EQ(f.comparison.taken, std::optional<std::string>("beside\r\n"));
        EXPECT_FALSE(f.comparison.leftOut);
        EXPECT_TRUE(f.prompter.texts().empty());
    }
}

TEST(CheckFrames, CancelAtTheFinalWaitDeletesTheReportAndKeepsTheCheckTime) {
    FrameFixture f;
    // Declining at the final wait comes after a finished comparison. The report goes, but the
    // database was checked all the same, so its time stays.
    f.windows.window.answerWith(false);
    EXPECT_EQ(f.standalone(), frames::CheckEnd::ReportDropped);
    EXPECT_EQ(f.reportsShown, 0);
    EXPECT_FALSE(session::KindReport(kKind, f.reportPath).exists());
    EXPECT_TRUE(f.lastChecked());
    EXPECT_TRUE(f.windows.window.proceedEnabled()) << "View Report was offered";
    EXPECT_TRUE(f.paneEmptied) << "no report shown, nothing open";
}

// The report is stored before the time of the check: a check whose report can't be written (its
// place taken by a folder) leaves no time behind, in either frame.
TEST(CheckFrames, AReportThatCannotBeStoredRecordsNoCheckTime) {
    for (const bool component : {false, true}) {
        SCOPED_TRACE(component ? "component" : "standalone");
        FrameFixture f;
        const std::string path = component ? f.installFolder + "component report" : f.reportPath;
        // A folder of the report's name makes the write fail while the database, its index and the
        // comparison remain usable.
        std::filesystem::create_directory(path);
        const std::string index = f.indexText();
        // With the answer prepared, a missing report view can't be put down to the user having
        // declined it.
        f.windows.window.answerWith(true);
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        if (component)
            EXPECT_FALSE(f.component(section, cancel, path).checked);
        else
            EXPECT_NE(f.standalone(), frames::CheckEnd::ReportShown);
        EXPECT_EQ(f.indexText(), index) << "no check is recorded";
        ASSERT_EQ(f.prompter.texts().size(), 1u);
        EXPECT_TRUE(f.prompter.texts()[0].starts_with(ui::CouldntText("write", path) + "\n"))
            << f.prompter.texts()[0];
        EXPECT_EQ(f.reportsShown, 0);
    }
}

// Each block stops the check at a different point and looks at the same things: how the frame
// ended, what was said, and that no check window was opened. Only the cancelled dialog leaves the
// integrity pane alone; the other standalone cases empty it.
TEST(CheckFrames, TheFrameStopsBeforeTheComparisonWhereItMust) {
    {
        SCOPED_TRACE("the dialog cancelled");
        FrameFixture f;
        f.windows.chosen.reset();
        const std::string index = f.indexText();
        EXPECT_EQ(f.standalone(), frames::CheckEnd::NotChosen);
        EXPECT_EQ(f.windows.opened, 0);
        EXPECT_EQ(f.indexText(), index);
        EXPECT_FALSE(f.paneEmptied) << "nothing was proved";
    }
    {
        SCOPED_TRACE("an empty database");
        FrameFixture f;
        testsupport::WriteFile(f.db, "");
        EXPECT_EQ(f.standalone(), frames::CheckEnd::Empty);
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{f.db + " is an empty database."});
        EXPECT_EQ(f.windows.opened, 0);
        EXPECT_TRUE(f.paneEmptied);
    }
    {
        SCOPED_TRACE("no record");
        FrameFixture f;
        // This database is properly written and could be read, but the index has no record of it,
        // so the missing record is the sole reason for the refusal.
        const std::string other = f.databasePath("unlisted.db");
        f.writeDatabase(other, testsupport::ListDatabaseText({{"a", "1"}}));
        f.windows.chosen = other;
        EXPECT_EQ(f.standalone(), frames::CheckEnd::NotOpened);
        EXPECT_EQ(f.prompter.texts(),
                  std::vector<std::string>{other + std::string(database::kNotRegisteredText)});
        EXPECT_EQ(f.windows.opened, 0);
        EXPECT_TRUE(f.paneEmptied);
    }
    {
        // A byte flipped in the database's record since start-up: the index is named damaged and
        // its copy offered, in start-up's words, never the database taken for an unregistered one.
        SCOPED_TRACE("its record spoilt");
        FrameFixture f;
        f.spoilIndexRecord(f.db);
        // The expected question is taken before the check runs, because the check puts the copy
        // back and the damage is gone afterwards.
        const session::IndexRepair startup =
            session::DatabaseIndexRepairUnder(f.indexPath, f.key, crypto::IndexIv());
        ASSERT_EQ(startup.offer, session::IndexRepairOffer::PutBackCopy);
        // One Yes accepts the copy. The check still ends as not opened: the repair restores the
        // index but does not go on to the comparison.
        f.prompter.queue(ui::Answer::Yes);
        EXPECT_EQ(f.standalone(), frames::CheckEnd::NotOpened);
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{startup.question});
        EXPECT_EQ(f.windows.opened, 0);
        EXPECT_TRUE(crypto::FindDatabaseIndexRecord(f.indexText(), f.db)) << "the copy is back";
    }
    {
        // A pass that may run hidden asks nothing: its entry names the damaged index.
        SCOPED_TRACE("its record spoilt, logged pass");
        FrameFixture f;
        f.spoilIndexRecord(f.db);
        // The file is compared byte for byte and not through indexText(), since a damaged index
        // can't be relied on to decrypt. Equal bytes show that the hidden pass repaired nothing by
        // itself.
        const std::string index = testsupport::ReadFile(f.indexPath);
        testsupport::RecordingSoundPlayer sound;
        NoShow show(sound);
        const std::string log = f.loggedPass(show);
        // The log holds its text escaped, so the expected message has to be escaped the same way
        // before it is searched for.
        EXPECT_NE(log.find(platform::EscapeRecordText(ui::DamagedFileText(f.indexPath))),
                  std::string::npos)
            << log;
        EXPECT_TRUE(testsupport::LoggedNames(log).empty());
        EXPECT_TRUE(f.prompter.texts().empty());
        EXPECT_EQ(testsupport::ReadFile(f.indexPath), index);
    }
}

// The self-check failed: the frame goes on only with a database proved against its record.
TEST(CheckFrames, TheFallBackLetsOnlyAProvedDatabaseBeChecked) {
    struct Case {
        const char* what;
        database::SelfCheckResult result;
        // Gets the fixture and the path of the copy kept beside the database, and brings the files
        // or the index into the state the case describes.
        std::function<void(FrameFixture& f, const std::string& copy)> damage;
        bool checked;
        bool failingDisk = false;
        // A component's copy that is not what was sealed ends the whole complete-system check.
        bool stopsTheRun = false;
    };
    // A good copy helps only if it can be proved and put back. The first two cases have one and go
    // on to the comparison; the others lack a copy that matches, the record to prove it by, or a
    // disk that takes the restored file.
    const Case cases[] = {
        {"tampered database, good copy", database::SelfCheckResult::Changed,
         [](FrameFixture& f, const std::string&) { testsupport::Installation::Tamper(f.db); },
         true},
        {"missing database, good copy", database::SelfCheckResult::Missing,
         [](FrameFixture& f, const std::string&) { std::remove(f.db.c_str()); }, true},
        {"tampered copy", database::SelfCheckResult::Changed,
         [](FrameFixture& f, const std::string& copy) {
             testsupport::Installation::Tamper(f.db);
             testsupport::Installation::Tamper(copy);
         },
         false, false, true},
        {"no record", database::SelfCheckResult::Changed,
         [](FrameFixture& f, const std::string&) {
             testsupport::Installation::Tamper(f.db);
             // The copy is still good here, but with the record gone there is nothing to prove it
             // against.
             crypto::RemoveDatabaseIndexRecord(f.indexAccess(), f.db);
         },
         false},
        {"a copy that cannot be restored", database::SelfCheckResult::Changed,
         [](FrameFixture& f, const std::string&) { testsupport::Installation::Tamper(f.db); },
         false, true},
    };
    for (const bool component : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (component ? ", component" : ", standalone"));
            FrameFixture f;
            // The copy is made while the arguments are evaluated, before the damage is done, so it
            // always starts out as a copy of the intact database.
            c.damage(f, f.keepCopyBeside(f.db));
            // This reaches the standalone frame only: component() is not handed the windows, so
            // its result has to come from the files themselves.
            f.windows.selfCheckResult = c.result;
            f.windows.window.answerWith(true);
            f.prompter.queue(ui::Answer::Yes);
            testsupport::RecordingProgress section;
            session::ComponentCancelState cancel;
            const std::string path =
                component ? f.installFolder + "component report" : f.reportPath;
            bool checked = false;
            {
                std::optional<testsupport::FailingStore> full;
                // The failing disk is set up after the damage, which itself has to write to this
                // folder, and it ends with the enclosing block before any report is looked at.
                if (c.failingDisk)
                    full.emplace(f.databaseFolder + "/", 0);
                checked = component ? f.component(section, cancel, path).checked
                                    : f.standalone() == frames::CheckEnd::ReportShown;
            }
            EXPECT_EQ(checked, c.checked);
            // The standalone frame never receives this cancel state, so for it the flag has to
            // stay false in every case.
            EXPECT_EQ(cancel.completeCheckCancelled, component && c.stopsTheRun);
            if (c.checked) {
                EXPECT_EQ(testsupport::ReportedNames(f.report(path)), kChanged);
            } else {
                EXPECT_EQ(f.windows.opened, 0);
                // The missing report is what counts for the component, as it draws in the section
                // it was given and opens no window that could be counted.
                EXPECT_FALSE(session::KindReport(kKind, path).exists());
            }
        }
    }
}

} // namespace
