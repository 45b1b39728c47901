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
    const std::optional<std::string> installFolder = context.store.installFolder();
    if (!installFolder)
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
         .report = session::ComponentReport::Current(*installFolder, session::Kind::Permissions),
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
