#pragma once

#include "database/OpenDatabase.h"
#include "frames/ReportWriter.h"
#include "session/DatabaseKind.h"
#include "session/KindEntryPoints.h"
#include "session/KindReport.h"
#include "session/StoreContext.h"
#include "store/Comparison.h"
#include "store/OpenForWork.h"
#include "ui/Completion.h"
#include "ui/Progress.h"
#include "ui/WindowShow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace session {
class Settings;
}

// The frames a kind's comparison runs in when a person checks: the standalone check, with its
// choice of database, self-check, fall-back, window and final wait, and the component check of a
// complete system, in its section of the complete-system window. Both write the kind's report
// through one report writer; the scheduled passes run the same comparison in
// schedule::ComparisonPass. A kind gives its comparison with what it shows, its report format, its
// windows and the fields of its ending; the frames hand the window over, wire Help and Cancel, and
// write the ending. A kind writes no loop of its own.
namespace frames {

inline constexpr std::string_view kEmptyDatabaseText = " is an empty database.";
// Said when the time of a check cannot go into the database's record (the check stands).
inline constexpr std::string_view kLastCheckedNotRecordedText =
    "The time of this check could not be recorded in the Database Index; the index is as it was.";

// One comparison with its report format, its change type put aside, as the frames run it, and
// what it shows in the window the frame hands it (none: nothing).
class ComparisonRun {
public:
    virtual ~ComparisonRun() = default;
    virtual store::Companions companions(const std::string& /*path*/) { return {}; }
    virtual int64_t prepare(store::OpenedDatabase& opened) = 0;
    struct Report {
        std::string text;
        ui::CheckTotals totals;
    };
    virtual Report compare(CheckFeedback& feedback) = 0;
    virtual ui::WindowShow* show() { return nullptr; }
};

template <class Change> class KindComparisonRun : public ComparisonRun {
public:
    KindComparisonRun(store::Comparison<Change>& comparison, ReportFormat<Change> format,
                      ui::WindowShow* show = nullptr)
        : comparison_(comparison), format_(std::move(format)), show_(show) {}

    store::Companions companions(const std::string& path) override {
        return comparison_.companions(path);
    }
    int64_t prepare(store::OpenedDatabase& opened) override { return comparison_.prepare(opened); }
    Report compare(CheckFeedback& feedback) override {
        ReportWriter<Change> writer(format_, feedback);
        comparison_.compare(writer);
        return {writer.text(), writer.totals()};
    }
    ui::WindowShow* show() override { return show_; }

private:
    store::Comparison<Change>& comparison_;
    ReportFormat<Change> format_;
    ui::WindowShow* show_;
};

// The open step as the frames call it; store::OpenForWork, or a stand-in in a test.
using DatabaseOpener = std::function<std::optional<store::OpenedDatabase>(
    const session::StoreContext& store, const std::string& path, const store::OpenNeeds& needs,
    const store::OpenStopTeller& tell)>;

// What a check opens the database for: the record, the plain copy to read and the companions
// the comparison reads with it. The self-check has just tested the seal (or the fall-back
// restored a copy proved against it), so it is not read twice.
store::OpenNeeds CheckOpenNeeds(store::Companions companions = {});

// Says why the open step stopped a check, in the words the checks use.
store::OpenStopTeller CheckOpenTeller(ui::Prompter& prompter, const std::string& path);

// Where a check a person starts asks for its database: the open command's dialog and self-check,
// or a test's stand-ins.
class CheckChoiceWindows {
public:
    virtual ~CheckChoiceWindows() = default;
    // The database to check, chosen in CSelectcheck titled from the kind row over the kind's
    // registered databases; nothing when the user cancels.
    virtual std::optional<std::string> choose() = 0;
    // The self-check of the chosen database in its window (database::CheckChosenDatabase).
    virtual database::SelfCheckResult selfCheck(const std::string& path) = 0;
};

// What the standalone check asks of the user interface: the kind's slots and windows, or a test's
// stand-ins.
class StandaloneCheckWindows : public CheckChoiceWindows {
public:
    // The kind's progress window for the database, captioned; showing it, its bar's range, the
    // item in hand, Help, Cancel and the ending are the frame's.
    virtual std::unique_ptr<ui::Progress> openWindow(const std::string& path, int64_t entries) = 0;
};

struct StandaloneCheck {
    session::Kind kind;
    session::StoreContext store;
    session::Settings& settings;
    StandaloneCheckWindows& windows;
    const session::KindEntryPointTable& entryPoints;
    int itemId = ui::progress_ids::kCheckFile; // where the window shows the item in hand
    // The window once the report is stored, before View Report is offered.
    ui::Completion completion = {};
    ui::WindowHooks hooks = {};
    DatabaseOpener open = store::OpenForWork;
};

enum class CheckEnd {
    NotChosen,    // the dialog was cancelled: no file touched
    Refused,      // the fall-back ended the check
    Empty,        // the database holds nothing
    NotOpened,    // the open step or the comparison stopped; the user has been told why
    Cancelled,    // Cancel while comparing: no report stored, no check recorded
    ReportShown,  // View Report
    ReportDropped // Cancel in the final wait: the new report deleted, the check's time kept
};

// The standalone check of a database of check.kind.
CheckEnd RunStandaloneCheck(const StandaloneCheck& check, ComparisonRun& run);

// The steps every check a person starts is made of, the standalone check's and a complete
// system's alike: the choice of the database and its proof, the check in its window, and the
// final wait for View Report or Cancel.

// The database chosen and proved; no path once the user cancelled the choice (NotChosen) or the
// fall-back ended the check (Refused).
struct ProvedChoice {
    std::optional<std::string> path;
    CheckEnd end = CheckEnd::NotChosen;
};

// The choice of the database and its self-check; one that fails it goes through the fall-back,
// its backup copy restored in its place.
ProvedChoice ChooseAndProve(CheckChoiceWindows& windows, const session::StoreContext& store,
                            session::Settings& settings);

// What a check runs in its window between the proof of its database and the final wait: the
// standalone check's comparison, or the components of a complete system.
class CheckInWindow {
public:
    virtual ~CheckInWindow() = default;
    // The check's window, not yet shown: the frame wires it to the main window and shows it.
    virtual std::unique_ptr<ui::Progress> openWindow() = 0;
    // The check in the window; false when it stopped short of its end (cancelled, or the user has
    // been told why), which leaves out the final wait.
    virtual bool run(ui::Progress& window) = 0;
};

enum class WindowEnd {
    Stopped,    // the check stopped short of its end
    ViewReport, // View Report in the final wait
    Cancel      // Cancel in the final wait
};

// A check that ends without showing a report leaves nothing open, so the verdict its self-check
// put in the main window's integrity pane goes through the hooks' clearing. A choice cancelled
// proved nothing and changes nothing.
void ClearVerdictOfACheckWithoutReport(bool choiceCancelled, const ui::WindowHooks& hooks);

// The check in its window: the window wired to hooks and shown, the check run in it, then, once it
// ran to its end, View Report offered and waited for. The window is down when this returns, on
// every way out, an exception included.
WindowEnd RunInWindow(CheckInWindow& check, const ui::WindowHooks& hooks);

struct ComponentCheck {
    session::StoreContext store;
    session::Settings& settings; // the backup copies, for the fall-back
    std::string path;            // the component's database
    ui::Progress& section;       // the kind's section of the complete-system window
    // The run's cancel state: completeCheckCancelled, set by the driver's Cancel or a component's.
    session::ComponentCancelState& cancel;
    session::KindReport report;
    int itemId = ui::progress_ids::kCheckFile;
    // Where the section shows how many items were taken up so far; 0 for nowhere.
    int countId = 0;
    // The section's bar in a window with one per section (its range the window's); 0: the
    // window's own bar.
    int barId = 0;
    // The section once the report is stored: the kind's fields and mark.
    ui::Completion completion = {};
    DatabaseOpener open = store::OpenForWork;
    // The driver has just tested this file's seal (the complete system's own file), so it is not
    // read twice and there is no fall-back of the component's own.
    bool sealTested = false;
    // False for a component that never ends the complete-system check: it polls no Cancel (a
    // press stays pending for the driver's final wait), and a backup copy that fails the seal too
    // ends only this component.
    bool endsTheRun = true;
};

struct ComponentOutcome {
    bool checked = false; // ran to its end and its report is stored
    ui::CheckTotals totals;
};

// The component check: its own seal test and the fall-back (it has no open command before it),
// then the same comparison into the same report writer, in the section, stopped by the run's
// cancel state (a Cancel seen in the section, or a backup copy that fails the seal too, sets it,
// unless the component never ends the run).
// Nothing is stored when it is cancelled or the database cannot be opened.
ComponentOutcome RunComponentCheck(const ComponentCheck& check, ComparisonRun& run);

// A kind's section of the complete-system check window, as the component check writes it: the
// kind states it as data, the frame shows it.
struct ComponentSection {
    session::Kind kind;
    // The rows every component shares, labelled as the kind's (control id, text); none: the rows
    // keep the labels they have.
    std::vector<std::pair<int, std::string_view>> labels = {};
    // Emptied as the component starts: the rows of the item in hand and its total.
    std::vector<int> emptied = {};
    // The section's counts, "0" as the component starts.
    std::vector<int> counts = {};
    // Where the item in hand shows; 0 for nowhere.
    int itemId = 0;
    // Where the number of items taken up so far shows; 0 for nowhere.
    int countId = 0;
    // The section's bar.
    int barId = 0;
    // The section once the report is stored: the fields and the mark.
    ui::Completion completion = {};
    // The driver has just tested the file's seal (the complete system's own file).
    bool sealTested = false;
};

// Where a component check finds its database and the backup copies.
struct ComponentStore {
    session::StoreContext store;
    session::Settings& settings;
    DatabaseOpener open = store::OpenForWork;
};

// The component check of section.kind over its file of the run's complete system
// (session::ComponentPath), in the run's section and cancel state, storing the kind's current
// report in the install folder: the section started as it says, then RunComponentCheck over
// compared. A component that runs to its end once started (session::Component) never ends the
// run. Nothing is shown or stored when the run is already cancelled or the install folder can't
// be read (told).
ComponentOutcome CheckComponentInSection(const session::ComponentContext& run,
                                         const ComponentStore& where,
                                         const ComponentSection& section, ComparisonRun& compared);

// Reads what a check takes from the machine (its drives) before it starts, as a creation does
// (ReadCreationMachine): a read that fails is told ("Couldn't read") and the check does not
// start; in a complete system, the run goes on with the next component. False then.
bool ReadCheckMachine(const session::StoreContext& store, const std::function<void()>& read);

} // namespace frames
