#include "dirstructure/DirectoryComponent.h"

#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComparison.h"
#include "session/ComponentReport.h"
#include "session/StoreContext.h"
#include "ui/Progress.h"

namespace dirstructure {

database::ComponentOutcome CheckCompleteDirectoryComponent(const session::ComponentContext& run,
                                                           const DirectoryComponentSetup& setup) {
    namespace ids = ui::progress_ids;
    ui::Progress& section = run.progress;
    std::optional<session::ComponentReport> report =
        database::ComponentCheckReport(setup.store, run.cancel, session::Kind::DirectoryStructure);
    if (!report)
        return {};
    for (const int field : {ids::kScanDrive, ids::kScanFile, ids::kScanTotal})
        section.setText(field, "");
    ShowDirectoryCounts(section, {});

    const DirectoryListPaths lists = ComponentListPaths(run.completeSystemPath);
    // The section has no phase line.
    DirectoryCheckShow show([&section] { return &section; }, false);
    DirectoryComparison comparison(setup.store, setup.mounts, setup.bin,
                                   {.lists = lists,
                                    .fatAdjustment = setup.fatAdjustment,
                                    .walk = setup.walk,
                                    .watcher = &show});
    database::KindComparisonRun<DirectoryChangeRecord> compared(comparison,
                                                                DirectoryReportFormat());
    return database::RunComponentCheck(
        {.store = setup.store,
         .settings = setup.settings,
         .path = lists.files,
         .section = section,
         .cancel = run.cancel,
         .report = std::move(*report),
         .itemId = ids::kScanFile,
         .barId = ids::kDirectoryCheckBar,
         .completed =
             [](ui::Progress& done) {
                 for (const int field : {ids::kScanFile, ids::kScanTotal, ids::kScanDrive})
                     done.setText(field, std::string(kCompleteText));
                 done.setStatusIconAt(ids::kDirectoryMark, ui::Progress::StatusIcon::Complete);
             },
         .open = store::OpenForWork},
        compared);
}

} // namespace dirstructure
