/*
 * Runs the registry comparison for the windows, the scheduled log and the complete-system check.
 * While the checker walks, it reports to ProgressRegistryShow, which writes to whatever window it
 * has and does nothing without one. RegistryReportRun collects the report text and then pairs it,
 * correcting its own copy of the counts. The log format takes another path: it writes a block for
 * each change it is given and takes its totals straight from the checker, without that correction.
 */
#include "registry/RegistryCheck.h"

#include "platform/RecordText.h"
#include "registry/RegistryRecord.h"
#include "schedule/LogWords.h"
#include "ui/Progress.h"

namespace registry {

namespace {

namespace words = schedule::logwords;

// The type and data of a "type DEL data" text; a text without DEL is all data.
std::pair<std::string_view, std::string_view> TypeAndData(std::string_view text) {
    // Only the first DEL splits, so a later one stays in the data. Both parts are views into text
    // and must not outlive it.
    const size_t del = text.find(platform::kFieldSeparator);
    if (del == std::string_view::npos)
        return {{}, text};
    return {text.substr(0, del), text.substr(del + 1)};
}

namespace ids = ui::progress_ids;

} // namespace

const ui::Completion kCheckWindowCompletion = {
    .fields = {ids::kRegistryKey, ids::kRegistryTotal, ids::kRegistryRoot}};
const ui::Completion kComponentCompletion = {.fields = {ids::kScanDrive, ids::kScanTotal},
                                             .markId = ids::kRegistryMark};
// The section's rows are those every component shares (kComponentSectionIds).
const frames::ComponentSection kComponentSection = {
    .kind = session::Kind::Registry,
    .labels = {{ids::kCheckRowLabels[0], "Registry Key:"},
               {ids::kCheckRowLabels[1], "Sub Key:"},
               {ids::kCheckRowLabels[2], "Total Number Of Entries:"}},
    .emptied = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal},
    .barId = ids::kRegistryCheckBar,
    .completion = kComponentCompletion};

void ProgressRegistryShow::keyStarted(const RegistryWalkState& state) {
    ui::Progress* window = this->window();
    if (!window)
        return;
    window->setText(ids_.root, std::string(state.rootName()));
    // An empty key path is shown even when the pacer is not due. Otherwise the new root's name,
    // written just above, could stand beside a key of the previous root.
    if (pacer_.due() || state.keyPath.empty()) {
        // This is the only restart of the pacer; compared asks whether it is due but leaves it
        // running.
        pacer_.restart();
        window->setText(ids_.key, ShownKeyPath(state.keyPath));
    }
}

void ProgressRegistryShow::largeValue(bool shown) {
    if (ui::Progress* window = this->window())
        window->setText(ids_.notice, shown ? std::string(kLargeValueNotice) : std::string());
}

void ProgressRegistryShow::compared(const frames::ChangeCounts& counts, uint64_t compared) {
    ui::Progress* window = this->window();
    if (!window)
        return;
    // The first record shows the counts even when they equal shownCounts_. A run that starts
    // without a change would otherwise leave the count rows unwritten.
    if (counts != shownCounts_ || compared == 1) {
        shownCounts_ = counts;
        counts.showIn(*window, ids_);
    }
    if (compared == 1 || pacer_.due())
        window->setText(ids_.total, std::to_string(compared));
}

void ProgressRegistryShow::finished(const frames::ChangeCounts& counts, uint64_t compared) {
    ui::Progress* window = this->window();
    if (!window)
        return;
    shownCounts_ = counts;
    counts.showIn(*window, ids_);
    // Written without asking the pacer, because the last paced total may lag behind: a window
    // still at 950 after 1000 records gets its 1000 here.
    window->setText(ids_.total, std::to_string(compared));
}

frames::ComparisonRun::Report RegistryReportRun::compare(frames::CheckFeedback& feedback) {
    frames::KindComparisonRun<RegistryChange> run(checker_, RegistryReportFormat());
    Report report = run.compare(feedback);
    // Copied before the pairing, which adjusts this copy and leaves the checker's counts alone.
    // One removed and one added record of the same path with different data turn 1 added, 1
    // removed, 0 changed into 0, 0, 1; with equal data all three become 0.
    counts_ = checker_.counts();
    // A cancelled run keeps its report and counts as the checker left them. Otherwise the text is
    // rewritten in place, so the report returned below is already paired; the window may be null
    // here.
    if (!report.totals.cancelled)
        VerifyRegistryReport(report.text, counts_, show_.window(), ids_);
    return report;
}

void LogRegistryChange(const RegistryChange& change, schedule::ScheduledLogEntry& entry) {
    entry.addLine("");
    switch (change.code) {
    case RegistryChangeCode::Changed: {
        // The parts are views into the change, which lives through the call; addLine gets strings
        // built from them.
        const auto [oldType, oldValue] = TypeAndData(change.storedText);
        const auto [newType, newValue] = TypeAndData(change.liveText);
        entry.addLine(words::kChangedRegistryValue);
        entry.addLine(std::string(words::kRegistryKey) + change.path);
        entry.addLine(std::string(words::kRegistryOldType) + std::string(oldType));
        entry.addLine(std::string(words::kRegistryNewType) + std::string(newType));
        entry.addLine(std::string(words::kRegistryOldValue) + std::string(oldValue));
        entry.addLine(std::string(words::kRegistryNewValue) + std::string(newValue));
        entry.addLine("");
        return;
    }
    case RegistryChangeCode::Removed: {
        const auto [type, value] = TypeAndData(change.storedText);
        entry.addLine(words::kRemovedRegistrySubkey);
        entry.addLine(std::string(words::kRegistryKey) + change.path);
        entry.addLine(std::string(words::kRegistryType) + std::string(type));
        entry.addLine(std::string(words::kRegistryValue) + std::string(value));
        entry.addLine("");
        // A removed block closes with two empty lines, the other two kinds with one.
        entry.addLine("");
        return;
    }
    case RegistryChangeCode::Added: {
        // An added record has no stored side, so its type and value come from liveText.
        const auto [type, value] = TypeAndData(change.liveText);
        entry.addLine(words::kNewRegistrySubkey);
        entry.addLine(std::string(words::kRegistryKey) + change.path);
        entry.addLine(std::string(words::kRegistryType) + std::string(type));
        entry.addLine(std::string(words::kRegistryValue) + std::string(value));
        entry.addLine("");
        return;
    }
    }
}

std::vector<std::string> RegistryLogTotals(const frames::ChangeCounts& counts) {
    // Nothing is put between number and words, so any space has to come from the constant.
    return {std::to_string(counts.added) + std::string(words::kNewRegistrySubkeys),
            std::to_string(counts.removed) + std::string(words::kRemovedRegistrySubkeys),
            std::to_string(counts.changed) + std::string(words::kChangedRegistryValues),
            std::string()};
}

schedule::LogFormat<RegistryChange, RegistryChecker> RegistryLogFormat() {
    return {.change = LogRegistryChange,
            .totals = [](const RegistryChecker& checker, const schedule::LoggedCounts&) {
                // The logged counts passed in are ignored; the checker's own are used.
                return RegistryLogTotals(checker.counts());
            }};
}

frames::ComponentOutcome CheckCompleteRegistryComponent(const session::ComponentContext& run,
                                                        const RegistryComponentCheckSetup& setup) {
    // These ids send the progress to the rows of the complete-system section, and must match the
    // ones kComponentSection labels and empties. The run is local, so the frame may use it only
    // during the call.
    RegistryReportRun report(setup.registry, kComponentSectionIds);
    return frames::CheckComponentInSection(run, {setup.store, setup.settings, setup.open},
                                           kComponentSection, report);
}

} // namespace registry
