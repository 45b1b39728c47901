#pragma once

#include "database/CheckFrame.h"
#include "platform/Registry.h"
#include "registry/RegistryChange.h"
#include "registry/RegistryChecker.h"
#include "schedule/ComparisonPass.h"
#include "schedule/ScheduledLogEntry.h"
#include "session/KindEntryPoints.h"

#include <functional>
#include <string>
#include <vector>

// The registry check in the frames every kind runs in: the report with its pairing pass, what the
// windows show, the scheduled log's blocks and the component check of a complete system.
namespace registry {

inline constexpr std::string_view kCompleteText = "Complete.";

// Shows the comparison in the window window() gives, if any: the root and key as each key is
// taken up, the counts as they change, and the large-value notice. The total is paced, as each
// record is compared, and shown whole at the end.
class ProgressRegistryShow : public RegistryCheckShow {
public:
    ProgressRegistryShow(RegistryShowIds ids, std::function<ui::Progress*()> window)
        : ids_(ids), window_(std::move(window)) {}

    void keyStarted(const RegistryWalkState& state) override;
    void largeValue(bool shown) override;
    void compared(const RegistryCounts& counts, uint64_t compared) override;
    void finished(const RegistryCounts& counts, uint64_t compared) override;

private:
    RegistryShowIds ids_;
    std::function<ui::Progress*()> window_;
    RegistryCounts shownCounts_;
    ui::PumpPacer pacer_;
};

// The comparison as the standalone and component frames run it: the checker showing itself in the
// window window() gives, if any, the report written through the report writer, then paired in
// memory.
class RegistryReportRun : public database::ComparisonRun {
public:
    RegistryReportRun(const platform::Registry& registry, RegistryShowIds ids,
                      std::function<ui::Progress*()> window)
        : ids_(ids), window_(window), show_(ids, std::move(window)), checker_(registry, &show_) {}

    int64_t prepare(store::OpenedDatabase& opened) override { return checker_.prepare(opened); }
    Report compare(database::CheckFeedback& feedback) override;

    // The counts after the pairing pass.
    const RegistryCounts& counts() const { return counts_; }

private:
    RegistryShowIds ids_;
    std::function<ui::Progress*()> window_;
    ProgressRegistryShow show_;
    RegistryChecker checker_;
    RegistryCounts counts_;
};

// The change's block of a scheduled entry: "Changed Registry Value: ", "Removed Registry Subkey: "
// or "New Registry Subkey: " after an empty line, its key, type and value lines, and the empty
// lines that close it.
void LogRegistryChange(const RegistryChange& change, schedule::ScheduledLogEntry& entry);
// The three totals: new, removed and changed.
std::vector<std::string> RegistryLogTotals(const RegistryCounts& counts);

// The registry part of a logging pass, in a window or in the tray: the checker's changes as blocks,
// its counts as the totals.
schedule::ComparisonPass<RegistryChange> RegistryPassKind(RegistryChecker& checker,
                                                          schedule::PassShow& show);

// The registry component of a complete-system check: P + "R" through the component frame, its
// report paired and stored as the current registry report, the section showing it.
struct RegistryComponentCheck {
    session::StoreContext store;
    session::Settings& settings;
    const platform::Registry& registry;
    database::DatabaseOpener open = store::OpenForWork;
};
database::ComponentOutcome CheckCompleteRegistryComponent(const RegistryComponentCheck& check,
                                                          const session::ComponentContext& run);

} // namespace registry
