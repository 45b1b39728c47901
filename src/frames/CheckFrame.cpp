/*
 * Takes a kind's comparison from opening its database to a stored report, either standalone in a
 * window of its own or as a component in a section of a shared one. Both ways open the database,
 * have the run prepare it, compare it while a CheckFeedback moves the bar and polls for a cancel,
 * then store the report and only afterwards record the time of the check. File failures are mostly
 * told through the prompter where they occur and come back as an empty optional or false, so the
 * callers just stop. Components share one cancel state, which they read before starting and may
 * set for the rest of the run.
 */
#include "frames/CheckFrame.h"

#include "frames/FallBackToBackupDatabase.h"
#include "platform/FileFacts.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"
#include "store/DatabaseAccess.h"
#include "store/ListingFailed.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

namespace frames {

namespace {

// The window's own bar, or, with a bar id, the section's bar in a window with one per section.
void SetBar(ui::Progress& window, int barId, int64_t position) {
    if (barId == 0)
        window.setPosition(position);
    else
        window.setBarPosition(barId, position);
}

} // namespace

// A negative entry count becomes a total of 0. The meter is built even without a window, so
// finished can fill it without a test of its own.
CheckFeedback::CheckFeedback(ui::Progress* window, int64_t entries, int itemId,
                             std::function<bool()> cancelled, int barId)
    : window_(window), itemId_(itemId), barId_(barId), cancelled_(std::move(cancelled)) {
    // The meter only counts: the bar is set here, in steps, and the item shown in the kind's
    // control.
    meter_.emplace(nullptr,
                   ui::BarScale{.range = ui::kProgressUpper, .minimumMove = ui::kProgressStep},
                   static_cast<uint64_t>(entries > 0 ? entries : 0), 0,
                   ui::MeterTexts{.itemId = itemId, .dataUnit = std::nullopt});
}

// Text and bar are throttled separately: the pacer limits how often the name and count are
// rewritten, the meter says when the bar has moved far enough to be set again. The item is counted
// before either test, so a count shown after skipped updates is still right. Without a window only
// the count goes up.
void CheckFeedback::itemTaken(const std::string& name) {
    ++taken_;
    if (!window_)
        return;
    if (itemPacer_.due()) {
        itemPacer_.restart();
        if (itemId_ != 0)
            window_->setText(itemId_, name);
        if (countId_ != 0)
            window_->setText(countId_, platform::FormatInteger(taken_));
    }
    // Stands outside the pacer's test because the meter has to hear of every item; inside it, the
    // bar would fall behind by the items skipped.
    if (meter_->advance(1))
        SetBar(*window_, barId_, meter_->position());
}

// With an empty cancelled function nothing is polled, so a press is not used up here and stays
// with the window.
bool CheckFeedback::cancelRequested() {
    // A press is reported once by the window: it stays seen for the rest of the comparison.
    if (!seenCancel_)
        seenCancel_ = (cancelled_ && cancelled_());
    return seenCancel_;
}

// Fills the bar whatever the steps so far came to, so an entry count that was 0 or too high does
// not leave it short.
void CheckFeedback::finished(const ui::CheckTotals&) {
    meter_->fill();
    if (window_)
        SetBar(*window_, barId_, meter_->position());
}

store::OpenNeeds CheckOpenNeeds(store::Companions companions) {
    store::OpenNeeds needs;
    needs.record = true;
    // OpenComponent switches this on for a component whose seal has not been tested yet.
    needs.sealTest = false;
    needs.copy = store::OpenNeeds::Copy::Read;
    needs.companions = std::move(companions);
    return needs;
}

store::OpenStopTeller CheckOpenTeller(ui::Prompter& prompter, const std::string& path) {
    // The path is copied into the teller but the prompter is held by reference, so the prompter
    // has to outlive the teller.
    return [&prompter, path](store::OpenStop stop, const platform::FileError* error) {
        switch (stop) {
        case store::OpenStop::NoBackupFolder:
        case store::OpenStop::IndexDamaged: // said, with the offer of its copy
            return;
        case store::OpenStop::NoRecord:
        case store::OpenStop::NoBackupNumber:
            prompter.inform(path + std::string(database::kNotRegisteredText));
            return;
        case store::OpenStop::SealBroken:
            prompter.warn(path + " database file has been changed and cannot be checked!");
            return;
        case store::OpenStop::FileError:
            // The error may be null, and the reason is then left empty.
            prompter.warn(ui::CouldntText("check", path, error ? error->causeName() : ""));
            return;
        }
    };
}

namespace {

// The opened database, prepared; nothing once the user has been told why not.
struct Prepared {
    std::string path;
    // Kept for RecordLastChecked, which writes the time of the check through it after the
    // comparison.
    crypto::DatabaseIndexAccess index;
    // The count from prepare; it sizes the progress meter and is passed to the standalone window.
    int64_t entries = 0;
};

// entries: what run.prepare gave when the open step ran it alongside the seal test.
std::optional<Prepared> Prepare(const session::StoreContext& store,
                                std::optional<store::OpenedDatabase> opened,
                                const std::string& path, ComparisonRun& run, int64_t entries = 0) {
    // An empty value means the open step stopped, so nothing more is said here.
    if (!opened)
        return std::nullopt;
    // Kept apart: prepare takes the opened database over.
    Prepared prepared{opened->path, opened->index, entries};
    try {
        // When prepare already ran beside the seal test, the entries passed in are its count and
        // it is not run a second time.
        if (!opened->alongsideSealRan)
            prepared.entries = run.prepare(*opened);
    } catch (const platform::FileError& error) {
        store.prompter.warn(ui::CouldntText("check", path, error.causeName()));
        return std::nullopt;
    }
    return prepared;
}

// Used by the standalone check, whose database ChooseAndProve has already dealt with; no seal test
// is asked for, and the entry count comes from prepare.
std::optional<Prepared> OpenAndPrepare(const session::StoreContext& store,
                                       const DatabaseOpener& open, const std::string& path,
                                       ComparisonRun& run) {
    return Prepare(store,
                   open(store, path, CheckOpenNeeds(run.companions(path)),
                        CheckOpenTeller(store.prompter, path)),
                   path, run);
}

// A component has no open command before it: its seal is tested as it is opened, and a
// component that fails it (or is missing, or has no record) goes through the fall-back first.
// The comparison takes the database up while its seal is digested, entries its count, where
// nothing else comes first.
std::optional<store::OpenedDatabase> OpenComponent(const ComponentCheck& check, ComparisonRun& run,
                                                   int64_t& entries) {
    const session::StoreContext& store = check.store;
    // A seal the driver has tested leaves no fall-back here: if this open stops, the component
    // ends.
    if (check.sealTested)
        return check.open(store, check.path, CheckOpenNeeds(run.companions(check.path)),
                          CheckOpenTeller(store.prompter, check.path));
    // Set only where the fall-back is to be tried. While it is empty, the result of the open step
    // stands, whether or not it gave a database.
    std::optional<database::SelfCheckResult> failed;
    // A file that isn't there is never handed to the open step; it goes straight to the fall-back
    // as Missing.
    if (!platform::TryStat(check.path)) {
        failed = database::SelfCheckResult::Missing;
    } else {
        store::OpenNeeds needs = CheckOpenNeeds(run.companions(check.path));
        needs.sealTest = true;
        // Fills the caller's entries from inside the open step, so the count is there by the time
        // Prepare looks at alongsideSealRan. Both references belong to RunComponentCheck and
        // outlive the call.
        needs.alongsideSeal = [&run, &entries](store::OpenedDatabase& opened) {
            entries = run.prepare(opened);
        };
        const store::OpenStopTeller tell = CheckOpenTeller(store.prompter, check.path);
        std::optional<store::OpenedDatabase> opened = check.open(
            store, check.path, needs,
            [&failed, &tell](store::OpenStop stop, const platform::FileError* error) {
                // These two stops are not told here, since the fall-back takes them up. Any other,
                // NoBackupNumber among them, goes to the usual teller and ends the component
                // without a fall-back.
                if (stop == store::OpenStop::NoRecord || stop == store::OpenStop::SealBroken)
                    failed = database::SelfCheckResult::Changed;
                else
                    tell(stop, error);
            });
        // May still be empty, when the open step stopped for a reason already passed to the
        // teller.
        if (!failed)
            return opened;
    }
    const FallBackOutcome fallBack = FallBackToBackupDatabase(
        store, check.path, *failed, store::ReadBackupCopySettings(check.settings),
        FallBackUse::Restore);
    // A copy that is not what was sealed leaves nothing to trust: the whole run stops. Declining
    // the copy, or one that can't be used, ends only this component.
    if (fallBack.copyChanged && check.endsTheRun)
        check.cancel.completeCheckCancelled = true;
    if (!fallBack.goesOn)
        return std::nullopt;
    // Opened without a seal test or an alongside step, so the preparing is left to Prepare, which
    // replaces any count the failed attempt put into entries.
    return check.open(store, check.path, CheckOpenNeeds(run.companions(check.path)),
                      CheckOpenTeller(store.prompter, check.path));
}

// The comparison shows itself in the window while it runs.
std::optional<ComparisonRun::Report> Compare(ComparisonRun& run, ui::Progress& window,
                                             CheckFeedback& feedback, ui::Prompter& prompter,
                                             const std::string& path) {
    // Lives for the length of the comparison, a throw included. The run's show is null when it has
    // nothing to show.
    const ui::ShownIn shown(run.show(), &window);
    // Only these two failures are told and become an empty report. Other exceptions pass on, and
    // in the standalone check WindowUp still takes the window down.
    try {
        return run.compare(feedback);
    } catch (const platform::FileError& error) {
        prompter.warn(ui::CouldntText("check", path, error.causeName()));
        return std::nullopt;
    } catch (const store::ListingFailed& error) {
        prompter.warn(ui::CouldntText("check", path, error.what()));
        return std::nullopt;
    }
}

// False once the user has been told; both callers then stop before recording the time, so a check
// without a stored report does not count as done.
bool StoreReport(const session::KindReport& report, const std::string& text,
                 const session::StoreContext& store) {
    try {
        report.write(text, store);
        return true;
    } catch (const platform::FileError& error) {
        store.prompter.warn(ui::CouldntText("write", report.path(), error.causeName()));
        return false;
    }
}

// The time of the check goes into the database's record; the check itself stands when it can't.
void RecordLastChecked(const Prepared& prepared, ui::Prompter& prompter) {
    try {
        crypto::UpdateDatabaseIndexLastChecked(prepared.index, prepared.path);
    } catch (const platform::FileError& error) {
        prompter.warn(std::string(kLastCheckedNotRecordedText) + "\n" +
                      ui::ReasonText(error.causeName()));
    }
}

// The window comes down on every way out, an exception included.
class WindowUp {
public:
    explicit WindowUp(std::unique_ptr<ui::Progress> window) : window_(std::move(window)) {}
    ~WindowUp() { close(); }
    WindowUp(const WindowUp&) = delete;
    WindowUp& operator=(const WindowUp&) = delete;

    // Neither operator may be used after close, which leaves no window behind them.
    ui::Progress& operator*() const { return *window_; }
    ui::Progress* operator->() const { return window_.get(); }
    // Resetting the pointer makes a second call do nothing, so the destructor can follow an
    // explicit close without finishing the window twice.
    void close() {
        if (window_)
            window_->finish();
        window_.reset();
    }

private:
    std::unique_ptr<ui::Progress> window_;
};

// The standalone check's comparison in the kind's window, its report stored and its time recorded.
class StandaloneInWindow : public CheckInWindow {
public:
    // Everything passed in is held by reference and must outlive this object; StandaloneSteps
    // keeps it all in its own scope until the window is down.
    StandaloneInWindow(const StandaloneCheck& check, ComparisonRun& run, const Prepared& prepared,
                       const std::string& path, const session::KindReport& report)
        : check_(check), run_(run), prepared_(prepared), path_(path), report_(report) {}

    std::unique_ptr<ui::Progress> openWindow() override {
        return check_.windows.openWindow(path_, prepared_.entries);
    }
    bool run(ui::Progress& window) override {
        ui::Prompter& prompter = check_.store.prompter;
        // The range has to match the scale of the feedback's meter, which counts up to the same
        // kProgressUpper.
        window.setRange(ui::kProgressLower, ui::kProgressUpper);
        CheckFeedback feedback(&window, prepared_.entries, check_.itemId,
                               [&window] { return window.checkCancel(); });
        const std::optional<ComparisonRun::Report> report =
            Compare(run_, window, feedback, prompter, path_);
        if (!report)
            return false;
        // A cancelled comparison still returns a report, so it is told apart by its totals, and
        // its text is dropped unstored.
        if (report->totals.cancelled) {
            stopped_ = CheckEnd::Cancelled;
            return false;
        }
        if (!StoreReport(report_, report->text, check_.store))
            return false;
        // A failure here only warns: the report is already stored, and the check goes on to its
        // completion.
        RecordLastChecked(prepared_, prompter);
        window.setPosition(ui::kProgressUpper);
        ui::ShowCompletion(window, check_.completion);
        return true;
    }
    // How the check ended when it stopped short of its end.
    CheckEnd stopped() const { return stopped_; }

private:
    const StandaloneCheck& check_;
    ComparisonRun& run_;
    const Prepared& prepared_;
    const std::string& path_;
    const session::KindReport& report_;
    // Stands for the failures already told, a comparison that threw or a report that couldn't be
    // written; only a cancel replaces it.
    CheckEnd stopped_ = CheckEnd::NotOpened;
};

} // namespace

ProvedChoice ChooseAndProve(CheckChoiceWindows& windows, const session::StoreContext& store,
                            session::Settings& settings) {
    const std::optional<std::string> chosen = windows.choose();
    if (!chosen)
        return {.path = std::nullopt, .end = CheckEnd::NotChosen};
    std::string path = *chosen;
    const database::SelfCheckResult result = windows.selfCheck(path);
    if (result != database::SelfCheckResult::Intact) {
        const FallBackOutcome fallBack = FallBackToBackupDatabase(
            store, path, result, store::ReadBackupCopySettings(settings), FallBackUse::Restore);
        if (!fallBack.goesOn)
            return {.path = std::nullopt, .end = CheckEnd::Refused};
        // An empty path from the fall-back means the chosen one is still the database to check.
        if (!fallBack.path.empty())
            path = fallBack.path;
    }
    // With a path set, end keeps its default NotChosen and carries no meaning; callers look at
    // path first.
    return {.path = std::move(path)};
}

WindowEnd RunInWindow(CheckInWindow& check, const ui::WindowHooks& hooks) {
    WindowUp window(check.openWindow());
    ui::ShowWired(*window, hooks);
    // The early return relies on WindowUp's destructor to finish the window.
    if (!check.run(*window))
        return WindowEnd::Stopped;
    // View Report is the window's second button.
    window->enableProceed(true);
    const bool view = window->waitForAnswer();
    window.close();
    return view ? WindowEnd::ViewReport : WindowEnd::Cancel;
}

void ClearVerdictOfACheckWithoutReport(bool choiceCancelled, const ui::WindowHooks& hooks) {
    // The hook may be unset, in which case the pane is left as it is.
    if (!choiceCancelled && hooks.clearIntegrityPane)
        hooks.clearIntegrityPane();
}

namespace {

CheckEnd StandaloneSteps(const StandaloneCheck& check, ComparisonRun& run) {
    const ProvedChoice proved = ChooseAndProve(check.windows, check.store, check.settings);
    // The end is NotChosen or Refused here, and the caller treats them differently when clearing
    // the verdict.
    if (!proved.path)
        return proved.end;
    const std::string& path = *proved.path;

    // Only a regular file of 0 bytes is called empty. A path with no facts, or something other
    // than a regular file, goes on to the open step.
    if (const std::optional<platform::FileFacts> facts = platform::TryStat(path);
        facts && facts->isRegular() && facts->size == 0) {
        check.store.prompter.error(path + std::string(kEmptyDatabaseText));
        return CheckEnd::Empty;
    }
    // Asked for before the database is opened, because the report's path depends on it and a long
    // comparison would otherwise end with nowhere to store its result.
    const std::optional<std::string> installFolder = check.store.installFolder();
    if (!installFolder)
        return CheckEnd::NotOpened;
    const std::optional<Prepared> prepared = OpenAndPrepare(check.store, check.open, path, run);
    if (!prepared)
        return CheckEnd::NotOpened;

    const session::KindReport current = session::KindReport::Current(*installFolder, check.kind);
    StandaloneInWindow inWindow(check, run, *prepared, path, current);
    const WindowEnd end = RunInWindow(inWindow, check.hooks);
    if (end == WindowEnd::Stopped)
        return inWindow.stopped();
    // The report is opened only for ViewReport. If showReport then returns false, control falls
    // through to the same removal as Cancel, and the end is ReportDropped.
    if (end == WindowEnd::ViewReport && check.entryPoints.showReport(check.kind))
        return CheckEnd::ReportShown;
    // Cancel drops the new report; the time of the check stays recorded.
    platform::RemoveIfExists(current.path());
    return CheckEnd::ReportDropped;
}

} // namespace

CheckEnd RunStandaloneCheck(const StandaloneCheck& check, ComparisonRun& run) {
    const CheckEnd end = StandaloneSteps(check, run);
    // With Empty, for example, the clearing hook runs; with NotChosen the call is made but changes
    // nothing, since no self-check took place; with ReportShown it is skipped.
    if (end != CheckEnd::ReportShown)
        ClearVerdictOfACheckWithoutReport(end == CheckEnd::NotChosen, check.hooks);
    return end;
}

ComponentOutcome RunComponentCheck(const ComponentCheck& check, ComparisonRun& run) {
    if (check.cancel.completeCheckCancelled)
        return {};
    int64_t entries = 0;
    std::optional<store::OpenedDatabase> opened = OpenComponent(check, run, entries);
    // Handles an empty opened as well, so one test of prepared covers both a database that didn't
    // open and one that couldn't be prepared.
    const std::optional<Prepared> prepared =
        Prepare(check.store, std::move(opened), check.path, run, entries);
    if (!prepared)
        return {};
    if (check.barId == 0)
        check.section.setRange(ui::kProgressLower, ui::kProgressUpper);
    // Stays empty for a component that never ends the run, which keeps the feedback from polling
    // the section.
    std::function<bool()> cancelled;
    if (check.endsTheRun)
        cancelled = [&check] {
            // A press is copied into the shared state, so later components see it too. Returning
            // the shared flag also stops this comparison when the cancel was set elsewhere in the
            // run.
            if (check.section.checkCancel())
                check.cancel.completeCheckCancelled = true;
            return check.cancel.completeCheckCancelled;
        };
    CheckFeedback feedback(&check.section, prepared->entries, check.itemId, std::move(cancelled),
                           check.barId);
    if (check.countId != 0)
        feedback.countInto(check.countId);
    const std::optional<ComparisonRun::Report> report =
        Compare(run, check.section, feedback, check.store.prompter, check.path);
    if (!report)
        return {};
    // A component of a complete system stores its report and its time at its place in the
    // order, once no walk goes on beside it; a run that ended before then stores nothing.
    if (report->totals.cancelled || !session::TakeTurn(check.cancel)) {
        // Also reached by a comparison that finished but got no turn; its totals go back, but
        // checked is false and nothing is stored.
        check.cancel.completeCheckCancelled = true;
        return {false, report->totals};
    }
    // A report that can't be written ends only this component: the cancel state is left alone, so
    // the run can go on.
    if (!StoreReport(check.report, report->text, check.store))
        return {false, report->totals};
    RecordLastChecked(*prepared, check.store.prompter);
    SetBar(check.section, check.barId, ui::kProgressUpper);
    ui::ShowCompletion(check.section, check.completion);
    return {true, report->totals};
}

ComponentOutcome CheckComponentInSection(const session::ComponentContext& run,
                                         const ComponentStore& where,
                                         const ComponentSection& section, ComparisonRun& compared) {
    if (run.cancel.completeCheckCancelled)
        return {};
    const std::optional<std::string> installFolder = where.store.installFolder();
    if (!installFolder)
        return {};
    ui::Progress& shown = run.progress;
    // The rows are reset before the database is opened, so a component that fails to open doesn't
    // leave an earlier one's item or counts standing.
    for (const auto& [id, label] : section.labels)
        shown.setText(id, std::string(label));
    for (const int id : section.emptied)
        shown.setText(id, "");
    for (const int id : section.counts)
        shown.setText(id, "0");
    // The last field turns runsToItsEnd round: when that is true, endsTheRun is false, so Cancel
    // isn't polled and a changed backup copy stops this component alone. The temporary
    // ComponentCheck lives until the call returns, which covers the cancel function that refers to
    // it.
    return RunComponentCheck({.store = where.store,
                              .settings = where.settings,
                              .path = session::ComponentPath(run.completeSystemPath, section.kind),
                              .section = shown,
                              .cancel = run.cancel,
                              .report = session::KindReport::Current(*installFolder, section.kind),
                              .itemId = section.itemId,
                              .countId = section.countId,
                              .barId = section.barId,
                              .completion = section.completion,
                              .open = where.open,
                              .sealTested = section.sealTested,
                              .endsTheRun = !session::ComponentOf(section.kind).runsToItsEnd},
                             compared);
}

// Only a FileError is told and turned into false, with the path taken from the error itself
// because read may touch several; other exceptions reach the caller.
bool ReadCheckMachine(const session::StoreContext& store, const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const platform::FileError& error) {
        store.prompter.error(ui::CouldntText("read", error.path(), error.causeName()));
        return false;
    }
}

} // namespace frames
