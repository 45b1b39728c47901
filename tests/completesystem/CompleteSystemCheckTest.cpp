// The complete-system check's driver with stand-in components: the order they run in, the ones
// left out, Cancel after each, and the reports a check leaves or removes.

#include "completesystem/CompleteSystemCheck.h"

#include "session/KindReport.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgressRef.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using completesystem::CompleteCheckEnd;
using completesystem::ComponentChoice;
using session::Kind;

// Stands in for the dialogs and the check window. What the driver asks is answered from fields
// that a test sets before the check, and what the driver does is recorded in fields that the test
// reads afterwards.
class ScriptedWindows : public completesystem::CompleteCheckWindows {
public:
    std::optional<std::string> chosen;
    // An empty optional is a cancelled selection; a choice with all five false is a confirmed
    // selection of nothing. The driver has to tell the two apart.
    std::optional<ComponentChoice> selection = ComponentChoice{true, true, true, true, true};
    // Belongs to this object rather than to the driver, so its records can still be read once the
    // driver has let go of its progress object.
    testsupport::RecordingProgress window;
    int opened = 0;
    std::optional<ComponentChoice> shownChoice;
    // The component whose report the chain starts with; none when nothing was chosen.
    std::vector<std::optional<Kind>> reportsShown;

    std::optional<std::string> choose() override { return chosen; }
    // The verdict is fixed, so a check with a chosen database goes on to the component selection.
    database::SelfCheckResult selfCheck(const std::string&) override {
        return database::SelfCheckResult::Intact;
    }
    std::optional<ComponentChoice> selectComponents() override { return selection; }
    std::unique_ptr<ui::Progress> openWindow(const std::string&,
                                             const ComponentChoice& choice) override {
        ++opened;
        shownChoice = choice;
        // The driver owns and destroys only this reference object; what it writes through it lands
        // in the window above.
        return std::make_unique<testsupport::RecordingProgressRef>(window);
    }
    void showReports(std::optional<Kind> first) override { reportsShown.push_back(first); }
};

struct DriverFixture : testsupport::Installation {
    const std::string db = databasePath("whole");
    ScriptedWindows windows;
    session::KindEntryPointTable table;
    // Filled only after a component has been given its turn, so it shows the order of the turns
    // and not the order in which the components started.
    std::vector<Kind> ran;
    // The component that sets the run's cancel state, if any.
    std::optional<Kind> cancelling;
    // What each component tells as it starts, before its place in the order comes.
    std::function<void(Kind, const session::ComponentContext&)> tell;
    ui::WindowHooks hooks;

    DriverFixture() {
        windows.chosen = db;
        for (const Kind kind : completesystem::kComponents) {
            session::KindEntryPoints entries;
            entries.componentCheck = [this, kind](const session::ComponentContext& run) {
                EXPECT_EQ(run.completeSystemPath, db);
                // This runs before the turn is taken, so the calls for several components can
                // overlap in time; state that a test shares between them needs its own lock.
                if (tell)
                    tell(kind, run);
                // A component beside the first stores nothing before its place in the order.
                if (!session::TakeTurn(run.cancel)) {
                    // A refused turn leaves neither an entry in ran nor a report.
                    run.cancel.completeCheckCancelled = true;
                    return;
                }
                ran.push_back(kind);
                // Each component leaves its report, as a real one does when it completes.
                testsupport::WriteFile(reportOf(kind), "report");
                // The cancel is set after the report is written, so a cancelled run has a file
                // that the driver must remove. With no cancelling kind set, the empty optional
                // equals no kind and the condition stays false.
                if (cancelling == kind)
                    run.cancel.completeCheckCancelled = true;
            };
            table.registerKind(kind, std::move(entries));
        }
    }

    std::string reportOf(Kind kind) const {
        return session::KindReport::Current(installFolder, kind).path();
    }
    bool anyReport() const {
        for (const std::string& report : session::CurrentReportFiles(installFolder))
            if (std::filesystem::exists(report))
                return true;
        return false;
    }
    // Hands the driver the fields as they are at this moment, so whatever a test wants scripted
    // must be set before the call.
    CompleteCheckEnd check() {
        return completesystem::CheckCompleteSystemDatabase({.store = store(),
                                                            .settings = settings,
                                                            .windows = windows,
                                                            .entryPoints = table,
                                                            .hooks = hooks});
    }
};

TEST(CompleteSystemCheck, RunsTheChosenComponentsInOrderAndStartsTheChainAtTheFirst) {
    struct Case {
        ComponentChoice chosen;
        std::vector<Kind> ran;
    };
    const std::vector<Case> cases = {
        {{true, true, true, true, true},
         {Kind::FileContents, Kind::DirectoryStructure, Kind::Permissions, Kind::Registry,
          Kind::Services}},
        {{false, false, false, true, false}, {Kind::Registry}},
        {{false, true, false, false, true}, {Kind::DirectoryStructure, Kind::Services}},
        // Nothing chosen: no component runs, View Report is offered at once.
        {{false, false, false, false, false}, {}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so neither reports nor recorded calls carry over from the
        // one before.
        DriverFixture f;
        f.windows.selection = c.chosen;
        // Scripts the wait at the end of the check: true stands for View Report, false for Cancel.
        f.windows.window.answerWith(true);
        EXPECT_EQ(f.check(), CompleteCheckEnd::ReportShown);
        EXPECT_EQ(f.ran, c.ran);
        EXPECT_EQ(f.windows.shownChoice, c.chosen) << "the window greys out the others";
        ASSERT_EQ(f.windows.reportsShown.size(), 1u);
        // The chain starts at the first component that ran: Directory Structure for the choice of
        // it and Services, no kind for an empty choice. The explicit optional gives both branches
        // of the conditional a common type.
        EXPECT_EQ(f.windows.reportsShown[0],
                  c.ran.empty() ? std::nullopt : std::optional<Kind>(c.ran.front()));
        EXPECT_TRUE(f.windows.window.proceedEnabled()) << "View Report offered at the end";
        EXPECT_TRUE(f.windows.window.finished());
        for (const Kind kind : c.ran)
            EXPECT_TRUE(std::filesystem::exists(f.reportOf(kind)));
    }
}

TEST(CompleteSystemCheck, AStaleReportIsGoneBeforeTheFirstComponentRuns) {
    DriverFixture f;
    // Reports are planted for every kind, though only the file contents are checked. The other
    // four have no component running that could touch their files, so their absence at the end is
    // the driver's doing.
    for (const std::string& report : session::CurrentReportFiles(f.installFolder))
        testsupport::WriteFile(report, "from an earlier check");
    f.windows.selection = ComponentChoice{true, false, false, false, false};
    f.windows.window.answerWith(true);
    EXPECT_EQ(f.check(), CompleteCheckEnd::ReportShown);
    EXPECT_TRUE(std::filesystem::exists(f.reportOf(Kind::FileContents)));
    for (const Kind kind :
         {Kind::DirectoryStructure, Kind::Permissions, Kind::Registry, Kind::Services})
        EXPECT_FALSE(std::filesystem::exists(f.reportOf(kind)));
}

TEST(CompleteSystemCheck, ACancelAfterAnyComponentEndsTheCheckAndRemovesEveryReport) {
    // Tries the cancel at each place in the order. With the third component, Permissions,
    // cancelling at index 2, ran holds three entries: the two before it and Permissions itself.
    for (size_t i = 0; i < completesystem::kComponents.size(); ++i) {
        DriverFixture f;
        f.cancelling = completesystem::kComponents[i];
        EXPECT_EQ(f.check(), CompleteCheckEnd::Cancelled);
        EXPECT_EQ(f.ran.size(), i + 1) << "nothing runs after the cancelling component";
        EXPECT_FALSE(f.anyReport());
        EXPECT_EQ(f.windows.window.waits(), 0) << "no final wait after a Cancel";
        EXPECT_TRUE(f.windows.window.finished());
        EXPECT_TRUE(f.windows.reportsShown.empty());
    }
}

// The components beside the first check while it walks, yet their sections, messages and
// answers come out at their place in the order; a Cancel in the walks drops what they told.
TEST(CompleteSystemCheck, ComponentsBesideTheWalksTellAtTheirPlaceInTheOrder) {
    // All components write to this one id, so its text history shows the order in which their
    // texts reached the window.
    constexpr int kTold = 9001;
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled in the walks" : "whole");
        DriverFixture f;
        f.windows.window.answerWith(true);
        // There is one answer in the queue for the one question asked, the one from Services.
        f.prompter.queue(ui::Answer::Yes);
        std::optional<ui::Answer> answered;
        if (cancelled)
            f.cancelling = Kind::Permissions;
        // Everything here is told before the component takes its turn, so the order seen
        // afterwards comes from the driver and not from when the lines ran.
        f.tell = [&](Kind kind, const session::ComponentContext& run) {
            const std::string name(session::KindRow(kind).name);
            run.progress.setText(kTold, name);
            session::StoreContext store = f.store();
            // The prompter is taken from the component's store, not from the fixture directly, so
            // that messages pass through whatever the run has set up for that component.
            ui::Prompter& prompter = session::ComponentStore(store, run).prompter;
            prompter.inform(name);
            if (kind == Kind::Services)
                answered = prompter.askYesNo("Go on?");
        };
        EXPECT_EQ(f.check(),
                  cancelled ? CompleteCheckEnd::Cancelled : CompleteCheckEnd::ReportShown);
        std::vector<std::string> names;
        for (const Kind kind : completesystem::kComponents)
            names.emplace_back(session::KindRow(kind).name);
        // Permissions cancels in its own turn, so its text still appears and the expected names
        // end with it: File Contents, Directory Structure, Permissions.
        if (cancelled)
            names.resize(3);
        // Compared before the question is added to the names, because the question goes to the
        // prompter alone and not to the window.
        EXPECT_EQ(f.windows.window.textHistory().at(kTold), names);
        if (!cancelled)
            names.push_back("Go on?");
        EXPECT_EQ(f.prompter.texts(), names);
        // One stopped before its place may have asked: it is answered as a box closed, never
        // with the answer meant for the question shown.
        if (cancelled)
            EXPECT_NE(answered, ui::Answer::Yes);
        else
            EXPECT_EQ(answered, ui::Answer::Yes);
        // In the whole run names holds five components and the question, so 6 - 1 = 5 have run; in
        // the cancelled run it holds the three components only.
        EXPECT_EQ(f.ran.size(), names.size() - (cancelled ? 0 : 1));
        EXPECT_EQ(f.anyReport(), !cancelled);
    }
}

// Without the file contents the driver walks nothing, so the first component beside it comes to
// its place at once, while a later one still walks: it stores only once that walk is over.
TEST(CompleteSystemCheck, WithoutTheFileContentsTheFirstStoresOnlyAfterTheLaterWalks) {
    DriverFixture f;
    f.windows.selection = ComponentChoice{false, true, true, false, false};
    f.windows.window.answerWith(true);
    std::mutex mutex;
    std::condition_variable told;
    bool directoryWalking = false;
    std::vector<std::string> events;
    // Called from components that may run at the same time, hence the lock around the shared list.
    const auto note = [&](const std::string& event) {
        const std::lock_guard lock(mutex);
        events.push_back(event);
    };
    // Makes the order provable: Permissions waits until the directory component has started, gives
    // it time to reach its turn, and only then notes the end of its own walk. A directory
    // component that stored without waiting would get its note in first.
    f.tell = [&](Kind kind, const session::ComponentContext&) {
        if (kind == Kind::DirectoryStructure) {
            {
                const std::lock_guard lock(mutex);
                directoryWalking = true;
            }
            told.notify_all();
            return;
        }
        if (kind != Kind::Permissions)
            return;
        std::unique_lock lock(mutex);
        // The flag is tested before sleeping, so a signal sent before Permissions arrives here is
        // not lost.
        told.wait(lock, [&] { return directoryWalking; });
        // The lock has to be released here, since note() takes the same mutex and would otherwise
        // block forever.
        lock.unlock();
        // Time for the directory component to end its walk and ask for its turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        note("permissions walked");
    };
    const auto componentCheck = f.table.of(Kind::DirectoryStructure).componentCheck;
    f.table.registerKind(Kind::DirectoryStructure,
                         {.componentCheck = [&](const session::ComponentContext& run) {
                             componentCheck(run);
                             note("directory stored");
                         }});
    EXPECT_EQ(f.check(), CompleteCheckEnd::ReportShown);
    EXPECT_EQ(events, (std::vector<std::string>{"permissions walked", "directory stored"}));
    EXPECT_EQ(f.ran, (std::vector<Kind>{Kind::DirectoryStructure, Kind::Permissions}));
    EXPECT_TRUE(std::filesystem::exists(f.reportOf(Kind::DirectoryStructure)));
    EXPECT_TRUE(std::filesystem::exists(f.reportOf(Kind::Permissions)));
}

TEST(CompleteSystemCheck, CancelInTheFinalWaitRemovesEveryReport) {
    DriverFixture f;
    // A Cancel pressed during a component that does not poll, left pending through the rest, is
    // the final answer.
    f.table.registerKind(Kind::Permissions,
                         {.componentCheck = [&f](const session::ComponentContext&) {
                             // Only the window's Cancel is pressed; the run's cancel state stays
                             // untouched, so Registry and Services still get their turns.
                             f.windows.window.pressCancel();
                         }});
    EXPECT_EQ(f.check(), CompleteCheckEnd::Cancelled);
    // Four and not five, because the replaced Permissions entry does not add itself to ran.
    EXPECT_EQ(f.ran.size(), 4u);
    EXPECT_FALSE(f.anyReport());
    EXPECT_TRUE(f.windows.reportsShown.empty());
}

TEST(CompleteSystemCheck, HelpAndCancelInTheWindowReachTheMainWindow) {
    DriverFixture f;
    std::vector<std::string> topics;
    int paneCleared = 0;
    // The hooks write to the locals above and have to be in place before check() passes them to
    // the driver.
    f.hooks = {.openHelp = [&topics](const std::string& topic) { topics.push_back(topic); },
               .clearIntegrityPane = [&paneCleared] { ++paneCleared; }};
    f.table.registerKind(Kind::Permissions,
                         {.componentCheck = [&f](const session::ComponentContext& run) {
                             f.windows.window.pressHelp("compcheck.html");
                             f.windows.window.pressCancel();
                             // Sets the cancel state by hand, as a component that noticed the
                             // press would, so the run ends here.
                             run.cancel.completeCheckCancelled = true;
                         }});
    EXPECT_EQ(f.check(), CompleteCheckEnd::Cancelled);
    EXPECT_EQ(topics, std::vector<std::string>{"compcheck.html"});
    // The test asks for at least one clearing and leaves open how often the pane is emptied on the
    // way out.
    EXPECT_GE(paneCleared, 1);
}

// The self-check's verdict stays in the integrity pane only beside the report it led to: every
// other way out of a check whose database was chosen empties the pane, and nothing is open then.
TEST(CompleteSystemCheck, TheVerdictLeavesTheIntegrityPaneWithEveryEndWithoutAReport) {
    struct Case {
        const char* what;
        CompleteCheckEnd end;
        bool paneEmptied;
    };
    for (const Case& c : {Case{"choice cancelled", CompleteCheckEnd::NotChosen, false},
                          Case{"selection cancelled", CompleteCheckEnd::NotSelected, true},
                          Case{"a component ended the run", CompleteCheckEnd::Cancelled, true},
                          Case{"Cancel in the final wait", CompleteCheckEnd::Cancelled, true},
                          Case{"View Report", CompleteCheckEnd::ReportShown, false}}) {
        SCOPED_TRACE(c.what);
        DriverFixture f;
        bool paneEmptied = false;
        f.hooks.clearIntegrityPane = [&paneEmptied] { paneEmptied = true; };
        // Made a string so that the comparisons below look at the text; comparing the character
        // pointers with literals would compare addresses.
        const std::string what = c.what;
        if (what == "choice cancelled")
            f.windows.chosen.reset();
        if (what == "selection cancelled")
            f.windows.selection.reset();
        if (what == "a component ended the run")
            f.cancelling = Kind::Registry;
        // False in every case but View Report. It decides only the runs that get as far as the
        // final wait; the first three cases have ended by then.
        f.windows.window.answerWith(what == "View Report");
        EXPECT_EQ(f.check(), c.end);
        EXPECT_EQ(paneEmptied, c.paneEmptied);
    }
}

TEST(CompleteSystemCheck, EndsBeforeTheWindowWhenTheDialogsAreCancelled) {
    {
        DriverFixture f;
        f.windows.chosen.reset();
        EXPECT_EQ(f.check(), CompleteCheckEnd::NotChosen);
        EXPECT_EQ(f.windows.opened, 0);
    }
    {
        DriverFixture f;
        // An earlier report shows when old reports are removed: it has to survive a cancelled
        // selection, so the removal may only come after the components are chosen.
        testsupport::WriteFile(f.reportOf(Kind::Registry), "earlier");
        f.windows.selection.reset();
        EXPECT_EQ(f.check(), CompleteCheckEnd::NotSelected);
        EXPECT_EQ(f.windows.opened, 0);
        EXPECT_TRUE(f.ran.empty());
        EXPECT_TRUE(std::filesystem::exists(f.reportOf(Kind::Registry)))
            << "nothing was checked, so nothing is removed";
    }
}

TEST(CompleteSystemCheck, TheWindowComesDownWhenAComponentThrows) {
    DriverFixture f;
    f.table.registerKind(Kind::Permissions,
                         {.componentCheck = [](const session::ComponentContext&) {
                             throw std::runtime_error("component failed");
                         }});
    // The exception has to come through to the caller, and the window has to be finished on the
    // way. The recording belongs to the fixture, so it can still be asked after the driver has
    // unwound.
    EXPECT_THROW(f.check(), std::runtime_error);
    EXPECT_TRUE(f.windows.window.finished());
}

} // namespace
