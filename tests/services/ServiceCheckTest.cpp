// The one services checker in the standalone check: what it finds, in its order, the exact
// "ServsChk" bytes, and a listing that fails.

#include "ServiceFixture.h"
#include "crypto/DatabaseIndex.h"
#include "frames/CheckFrame.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "services/ServiceChecker.h"
#include "services/ServiceComponent.h"
#include "session/KindReport.h"
#include "support/CheckRuns.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"
#include "ui/FailureText.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

using Lines = std::vector<std::string>;
using servicetest::ListedText;
using servicetest::TreeSource;
using testsupport::UnitTree;

// A services database made of the unit tree as it stands.
struct CheckFixture : testsupport::Installation {
    const UnitTree tree;
    TreeSource source{tree};
    // A complete system's path; its services component doubles as the standalone database.
    const std::string system = databasePath("system");
    const std::string db = system + "S";
    const std::string reportPath = installFolder + "ServsChk084261495k";
    testsupport::ScriptedCheckWindows windows;

    // arrange, if given, changes the machine before the database is made of it; edit, if given,
    // changes the stored text before it is sealed.
    explicit CheckFixture(const std::function<void(std::string&)>& edit = {},
                          const std::function<void(const UnitTree&)>& arrange = {}) {
        if (arrange)
            arrange(tree);
        std::string text = ListedText(source);
        if (edit)
            edit(text);
        testsupport::RecordDatabase(*this, db, "S", text);
    }

    // The live record of one unit, as the checker builds it.
    std::string liveRecord(const std::string& name) {
        for (const services::ServiceEntry& entry : services::EnumerateServices(source))
            if (services::EntryName(entry) == name)
                return services::BuildServiceRecord(source, entry).text();
        ADD_FAILURE() << name << " is not listed";
        return {};
    }
    // The stored line of one unit.
    std::string storedRecord(const std::string& name) {
        for (const std::string_view line : platform::SplitLines(databaseText(db)))
            if (line.starts_with(name + "\x7F"))
                return std::string(platform::StripLineEnd(line));
        ADD_FAILURE() << name << " is not stored";
        return {};
    }

    frames::CheckEnd check() {
        windows.chosen = db;
        windows.window.answerWith(true);
        services::ProgressServiceShow show(services::kCheckWindowIds);
        services::ServiceChecker checker(source, &show);
        frames::KindComparisonRun<services::ServiceChange> run(
            checker, services::ServiceReportFormat(), &show);
        return testsupport::RunStandaloneCheckOf(session::Kind::Services, store(), settings,
                                                 windows, run, services::kCheckWindowCompletion);
    }

    frames::ComponentOutcome component(ui::Progress& section,
                                       session::ComponentCancelState& cancel) {
        return services::CheckCompleteServicesComponent(
            {.completeSystemPath = system, .progress = section, .cancel = cancel},
            {.store = store(), .settings = settings, .source = source});
    }

    std::string report() {
        return session::KindReport(session::Kind::Services, reportPath).read(store()).text;
    }
    bool stamped() {
        const auto record = crypto::FindDatabaseIndexRecord(indexText(), db);
        return record && record->lastChecked.has_value();
    }
};

TEST(ServiceCheck, AnUnchangedMachineGivesAnEmptyReport) {
    CheckFixture f;
    EXPECT_EQ(f.check(), frames::CheckEnd::ReportShown);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    EXPECT_EQ(f.report(), "");
    EXPECT_TRUE(f.stamped());
    const services::ServiceShowIds ids = services::kCheckWindowIds;
    for (const int id : {ids.added, ids.removed, ids.changed})
        EXPECT_EQ(f.windows.window.text(id), "") << id; // never counted, so never shown
    EXPECT_EQ(f.windows.window.text(ids.total), "Complete.");
}

// A unit added, one removed and one changed: the pair and the new line in listing order, the
// removed line after them; the code is the last field of each line.
TEST(ServiceCheck, ReportsAddedRemovedAndChangedUnits) {
    CheckFixture f;
    const std::string vendor(UnitTree::kVendor);
    const std::string removed = f.storedRecord("d.service");
    const std::string changedFrom = f.storedRecord("b.service");
    f.tree.write(vendor + "/b.service",
                 "[Service]\nExecStart=/bin/b --changed\n[Install]\nWantedBy=multi-user.target\n");
    f.tree.write(vendor + "/aa-new.service", "[Service]\nExecStart=/bin/new\n");
    std::filesystem::remove(f.tree.at(vendor + "/d.service"));

    EXPECT_EQ(f.check(), frames::CheckEnd::ReportShown);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    const std::string expected = f.liveRecord("aa-new.service") + "A\x7F\r\n" + changedFrom +
                                 "Cf\x7F\r\n" + f.liveRecord("b.service") + "Ct\x7F\r\n" + removed +
                                 "R\x7F\r\n";
    EXPECT_EQ(f.report(), expected);
    EXPECT_NE(changedFrom.find("/bin/b\x7F"), std::string::npos);
    EXPECT_TRUE(f.stamped());
    const services::ServiceShowIds ids = services::kCheckWindowIds;
    EXPECT_EQ(f.windows.window.text(ids.added), "1");
    EXPECT_EQ(f.windows.window.text(ids.removed), "1");
    EXPECT_EQ(f.windows.window.text(ids.changed), "1");
}

// A listing that fails is an error naming its cause: no report, no removed services, no time
// stamped; the report of the last check stays.
TEST(ServiceCheck, AFailedListingIsAnErrorNotEveryServiceRemoved) {
    CheckFixture f;
    testsupport::WriteFile(f.reportPath, "earlier");
    f.source.failing = true;
    EXPECT_EQ(f.check(), frames::CheckEnd::NotOpened);
    ASSERT_EQ(f.prompter.texts().size(), 1u);
    EXPECT_NE(f.prompter.texts()[0].find("refused"), std::string::npos) << f.prompter.texts()[0];
    EXPECT_NE(f.prompter.texts()[0].find(f.db), std::string::npos) << f.prompter.texts()[0];
    EXPECT_EQ(testsupport::ReadFile(f.reportPath), "earlier");
    EXPECT_FALSE(f.stamped());
    EXPECT_TRUE(f.windows.window.finished());
}

// Cancel while comparing: no report and no time; the window is taken down.
TEST(ServiceCheck, CancelWhileComparingStoresNothing) {
    CheckFixture f;
    f.windows.window.onPump = [&] { f.windows.window.pressCancel(); };
    EXPECT_EQ(f.check(), frames::CheckEnd::Cancelled);
    EXPECT_FALSE(platform::TryStat(f.reportPath));
    EXPECT_FALSE(f.stamped());
}

// The component of a complete system: the same report from P + "S", its counts and texts in the
// services section, the component stamped; a listing that fails stores nothing and lets the
// complete check go on.
TEST(ServiceCheck, TheComponentReportsInItsSection) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        CheckFixture f;
        const std::string vendor(UnitTree::kVendor);
        const std::string changedFrom = f.storedRecord("b.service");
        f.tree.write(vendor + "/b.service", "[Service]\nExecStart=/bin/b --changed\n"
                                            "[Install]\nWantedBy=multi-user.target\n");
        f.source.failing = failing;
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        const frames::ComponentOutcome outcome = f.component(section, cancel);
        EXPECT_FALSE(cancel.completeCheckCancelled);
        EXPECT_EQ(section.text(1338), "Service Name:");
        EXPECT_EQ(section.text(1340), "Total Number Of Services:");
        if (failing) {
            EXPECT_FALSE(outcome.checked);
            ASSERT_EQ(f.prompter.texts().size(), 1u);
            EXPECT_FALSE(platform::TryStat(f.reportPath));
            EXPECT_FALSE(f.stamped());
            continue;
        }
        EXPECT_TRUE(outcome.checked);
        EXPECT_EQ(f.prompter.texts(), Lines{});
        EXPECT_EQ(f.report(),
                  changedFrom + "Cf\x7F\r\n" + f.liveRecord("b.service") + "Ct\x7F\r\n");
        EXPECT_TRUE(f.stamped());
        EXPECT_EQ(section.text(1333), "1");
        EXPECT_EQ(section.text(1369), "0");
        for (const int id : {304, 305, 306})
            EXPECT_EQ(section.text(id), "Complete.") << id;
    }
}

// The component never ends the complete-system check. A Cancel pressed while it runs is not
// polled: the comparison runs to its end, its report and time are stored, and the press stays
// pending for the driver's final wait. A component and its backup copy both changed leave this
// component unchecked and the driver goes on to its end.
TEST(ServiceCheck, TheComponentNeverEndsTheCompleteCheck) {
    {
        SCOPED_TRACE("Cancel while it runs");
        CheckFixture f;
        testsupport::RecordingProgress section;
        section.onPump = [&section] { section.pressCancel(); };
        session::ComponentCancelState cancel;
        EXPECT_TRUE(f.component(section, cancel).checked);
        EXPECT_FALSE(cancel.completeCheckCancelled);
        EXPECT_EQ(f.report(), "");
        EXPECT_TRUE(f.stamped());
        EXPECT_GT(section.pumps(), 0);
        section.onPump = {};
        EXPECT_TRUE(section.checkCancel()) << "the press waits for the final wait";
    }
    {
        SCOPED_TRACE("the component and its copy changed");
        CheckFixture f;
        const std::string copy = f.keepCopyBeside(f.db);
        testsupport::Installation::Tamper(f.db);
        testsupport::Installation::Tamper(copy);
        f.prompter.queue(ui::Answer::Yes);
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        EXPECT_FALSE(f.component(section, cancel).checked);
        EXPECT_FALSE(cancel.completeCheckCancelled) << "the driver goes on to its end";
        ASSERT_FALSE(f.prompter.texts().empty());
        EXPECT_EQ(f.prompter.texts().back(), copy + " has also been changed!");
        EXPECT_FALSE(platform::TryStat(f.reportPath));
        EXPECT_FALSE(f.stamped());
    }
}

} // namespace

namespace {

// A stored line that no creation writes makes the database damaged: no check stores a report or
// a time from it. Read as data, such a line would be reported removed in a report its own view
// refuses, or, as a second line of a name, never be looked at.
TEST(ServiceCheck, AStoredLineOfAnotherShapeIsDamage) {
    const std::string del(1, platform::kFieldSeparator);
    const std::string cut =
        "x.service" + del + "x" + del + "OWN PROCESS  " + del + "STOPPED" + del + del;
    for (const std::string& line : {
             "x.service"s,                  // no separator
             ""s,                           // an empty line
             "x.service" + del + "x" + del, // two fields
             cut + "/bin/x" + del,          // six fields
             cut + "/bin/x" + del + "R" + del + "extra" + del + "a" + del + "b" + del + "c" + del,
             cut + "/bin/x", // no separator after the last field
             "x\tservice" + del + cut.substr(cut.find(del) + 1),         // a raw control byte
             "x%zz.service" + del + cut.substr(cut.find(del) + 1),       // a % that escapes nothing
             cut.substr(0, cut.find("STOPPED")) + "running" + del + del, // no state word
             "DUPLICATE"s,                                               // a name stored twice
         }) {
        SCOPED_TRACE(platform::EscapeRecordText(line));
        CheckFixture f([&](std::string& text) {
            const size_t second = text.find("\r\n") + 2;
            const std::string inserted =
                line == "DUPLICATE" ? text.substr(0, second) : line + "\r\n";
            text.insert(text.find("\r\n", second) + 2, inserted);
        });
        EXPECT_EQ(f.check(), frames::CheckEnd::NotOpened);
        EXPECT_EQ(f.prompter.texts(), Lines{ui::CouldntText("check", f.db, "InvalidFile.")});
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        EXPECT_FALSE(f.component(section, cancel).checked);
        EXPECT_FALSE(platform::TryStat(f.reportPath));
        EXPECT_FALSE(f.stamped());
    }
}

} // namespace

namespace {

// Names are found as the records hold them, escaped: a module whose name holds bytes that a record
// escapes is the same module at the next check, not one removed and one added.
TEST(ServiceCheck, ANameARecordEscapesIsFoundAgain) {
    CheckFixture f({}, [](const UnitTree& tree) {
        testsupport::WriteFile(tree.noModules().procModules, "odd%mod 4096 0 - Live 0x0\n"
                                                             "odd\x7Fmod 4096 0 - Live 0x0\n");
    });
    ASSERT_NE(f.databaseText(f.db).find("odd%25mod\x7F"), std::string::npos);
    EXPECT_EQ(f.check(), frames::CheckEnd::ReportShown);
    EXPECT_EQ(f.report(), "");
}

} // namespace

namespace {

// Whatever a check writes, the report's reader takes, so the view lists it: every state the manager
// names gets a word (one it may name later too), and a stored line of an earlier creation that had
// no word for its state, an empty field, is reported as it stands.
TEST(ServiceCheck, TheReaderTakesEveryReportACheckWrites) {
    const std::string vendor(UnitTree::kVendor);
    CheckFixture f([](std::string& text) {
        for (const std::string name : {"c.service", "d.service"}) {
            const size_t state = text.find("\x7FSTOPPED\x7F", text.find(name + "\x7F"));
            text.erase(state + 1, std::string_view("STOPPED").size());
        }
    });
    const auto runtime = [](std::string active) {
        platform::ServiceRuntime runtime;
        runtime.activeState = std::move(active);
        runtime.freezerState = "running";
        return runtime;
    };
    f.source.runtimes = {{"a.service", runtime("maintenance")},
                         {"aa-new.service", runtime("maintenance")},
                         {"b.service", runtime("refreshing")},
                         {"c.service", runtime("some-later-state")}};
    f.tree.write(vendor + "/aa-new.service", "[Service]\nExecStart=/bin/new\n");
    f.tree.write(vendor + "/b.service", "[Service]\nExecStart=/bin/b --changed\n"
                                        "[Install]\nWantedBy=multi-user.target\n");
    std::filesystem::remove(f.tree.at(vendor + "/d.service"));

    EXPECT_EQ(f.check(), frames::CheckEnd::ReportShown);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    const std::string report = f.report();
    const auto lines = services::ParseServiceReport(report);
    ASSERT_TRUE(lines.whole()) << platform::EscapeRecordText(report);
    Lines shown; // name, state and code of each line
    for (const services::ServsChkLine& line : lines.lines)
        shown.push_back(std::string(platform::FieldAt(line.record, 0)) + " " +
                        std::string(platform::FieldAt(line.record, 3)) + " " +
                        std::string(line.code));
    EXPECT_EQ(shown,
              (Lines{"aa-new.service STOPPED A", "b.service STOPPED Cf", "b.service RUNNING Ct",
                     "c.service  Cf", "c.service STOPPED Ct", "d.service  R"}));
}

} // namespace
