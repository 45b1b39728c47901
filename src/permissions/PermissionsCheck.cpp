#include "permissions/PermissionsCheck.h"

#include "session/StoreContext.h"
#include "ui/Progress.h"

namespace permissions {

namespace {

namespace ids = ui::progress_ids;

} // namespace

database::ReportFormat<PermissionsChange> PermissionsReportFormat() {
    return {.change = PermissionsChangeRecord};
}

database::ComponentOutcome CheckPermissionsComponent(const session::ComponentContext& run,
                                                     const PermissionsCheckContext& context) {
    std::optional<session::ComponentReport> report =
        database::ComponentCheckReport(context.store, run.cancel, session::Kind::Permissions);
    if (!report)
        return {};
    ui::Progress& section = run.progress;
    for (const int id : {ids::kScanDrive, ids::kScanFile, ids::kScanTotal})
        section.setText(id, "");
    section.setText(ids::kChangedCount, "0");
    PermissionsCheckShow show([&section] { return &section; });
    PermissionsComparison comparison(context.mounts, &show);
    database::KindComparisonRun<PermissionsChange> kindRun(comparison, PermissionsReportFormat());
    const database::ComponentOutcome outcome = database::RunComponentCheck(
        {.store = context.store,
         .settings = context.settings,
         .path = run.completeSystemPath + "P",
         .section = section,
         .cancel = run.cancel,
         .report = std::move(*report),
         .itemId = ids::kScanFile,
         .barId = kComponentCheckBar,
         .completed =
             [&show](ui::Progress& shown) {
                 show.complete(shown, false);
                 shown.setStatusIconAt(kComponentCheckMark, ui::Progress::StatusIcon::Complete);
             }},
        kindRun);
    return outcome;
}

} // namespace permissions
