#pragma once

#include "frames/CheckFrame.h"
#include "platform/Registry.h"
#include "registry/RegistryChange.h"
#include "registry/RegistryChecker.h"
#include "schedule/ComparisonPass.h"
#include "schedule/ScheduledLogEntry.h"
#include "session/KindEntryPoints.h"
#include "ui/Completion.h"
#include "ui/WindowShow.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The registry check in the frames every kind runs in: the report with its pairing pass, what the
// windows show, the scheduled log's blocks and the component check of a complete system.
namespace registry {

// The fields that show the completion once a check has run through: the three lines of the check
// window, in a standalone check and a window pass alike; the root and the total of the
// complete-system section, which shows its tick too, the key keeping the last one shown.
extern const ui::Completion kCheckWindowCompletion;
// The check window's caption, followed by the database's path.
inline constexpr std::string_view kCheckTitle = "Checking Registry Database: ";
extern const ui::Completion kComponentCompletion;

// Shows the comparison in the window the frame hands over, if any: the root and key as each key
// is taken up, the counts as they change, and the large-value notice. The total is paced, as each
// record is compared, and shown whole at the end.
class ProgressRegistryShow : public RegistryCheckShow, public ui::WindowShow {
public:
    explicit ProgressRegistryShow(RegistryShowIds ids) : ids_(ids) {}

    void keyStarted(const RegistryWalkState& state) override;
    void largeValue(bool shown) override;
    void compared(const frames::ChangeCounts& counts, uint64_t compared) override;
    void finished(const frames::ChangeCounts& counts, uint64_t compared) override;

private:
    RegistryShowIds ids_;
    frames::ChangeCounts shownCounts_;
    ui::PumpPacer pacer_;
};

// The comparison as the standalone and component frames run it: the checker showing itself in the
// window the frame hands over, the report written through the report writer, then paired in
// memory.
class RegistryReportRun : public frames::ComparisonRun {
public:
    RegistryReportRun(const platform::Registry& registry, RegistryShowIds ids)
        : ids_(ids), show_(ids), checker_(registry, &show_) {}

    int64_t prepare(store::OpenedDatabase& opened) override { return checker_.prepare(opened); }
    Report compare(frames::CheckFeedback& feedback) override;
    ui::WindowShow* show() override { return &show_; }

    // The counts after the pairing pass.
    const frames::ChangeCounts& counts() const { return counts_; }

private:
    RegistryShowIds ids_;
    ProgressRegistryShow show_;
    RegistryChecker checker_;
    frames::ChangeCounts counts_;
};

// The change's block of a scheduled entry: "Changed Registry Value: ", "Removed Registry Subkey: "
// or "New Registry Subkey: " after an empty line, its key, type and value lines, and the empty
// lines that close it.
void LogRegistryChange(const RegistryChange& change, schedule::ScheduledLogEntry& entry);
// The three totals, new, removed and changed, and the empty line that, with the one every entry
// puts after its totals, closes the registry's with two.
std::vector<std::string> RegistryLogTotals(const frames::ChangeCounts& counts);

// How a logging pass writes a registry check: each change's block, then the three totals.
schedule::LogFormat<RegistryChange, RegistryChecker> RegistryLogFormat();

// The registry component of a complete-system check: its file through the component frame, its
// report paired and stored as the current registry report, the section showing it.
struct RegistryComponentCheckSetup {
    session::StoreContext store;
    session::Settings& settings;
    const platform::Registry& registry;
    frames::DatabaseOpener open = store::OpenForWork;
};
// The registry section of the complete-system check window.
extern const frames::ComponentSection kComponentSection;
frames::ComponentOutcome CheckCompleteRegistryComponent(const session::ComponentContext& run,
                                                        const RegistryComponentCheckSetup& setup);

} // namespace registry
