#include "dirstructure/DirectoryComponent.h"

#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComparison.h"
#include "session/KindReport.h"
#include "session/StoreContext.h"
#include "ui/Progress.h"

namespace dirstructure {

frames::ComponentOutcome CheckCompleteDirectoryComponent(const session::ComponentContext& run,
                                                         const DirectoryComponentSetup& setup) {
    namespace ids = ui::progress_ids;
    ui::Progress& section = run.progress;
    const DirectoryListPaths lists = ComponentListPaths(run.completeSystemPath);
    std::optional<frames::ComponentCheck> frame = frames::ComponentCheckOf(
        run, setup.store, setup.settings, session::Kind::DirectoryStructure);
    if (!frame)
        return {};
    for (const int field : {ids::kScanDrive, ids::kScanFile, ids::kScanTotal})
        section.setText(field, "");
    ShowDirectoryCounts(section, {});

    // The section has no phase line.
    DirectoryCheckShow show(false);
    DirectoryComparison comparison(setup.store, setup.settings, setup.mounts, setup.bin,
                                   {.lists = lists,
                                    .fatAdjustment = setup.fatAdjustment,
                                    .walk = setup.walk,
                                    .watcher = &show});
    frames::KindComparisonRun<DirectoryChangeRecord> compared(comparison, DirectoryReportFormat(),
                                                              &show);
    frame->itemId = ids::kScanFile;
    frame->barId = ids::kDirectoryCheckBar;
    frame->completion = kComponentCompletion;
    return frames::RunComponentCheck(*frame, compared);
}

} // namespace dirstructure
