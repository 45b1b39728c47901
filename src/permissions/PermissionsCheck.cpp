#include "permissions/PermissionsCheck.h"

#include "session/StoreContext.h"
#include "ui/Progress.h"

namespace permissions {

namespace {

namespace ids = ui::progress_ids;

} // namespace

const ui::Completion kComponentCompletion = {
    .fields = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal}, .markId = kComponentCheckMark};

frames::ComponentOutcome CheckPermissionsComponent(const session::ComponentContext& run,
                                                   const PermissionsCheckContext& context) {
    std::optional<frames::ComponentCheck> frame =
        frames::ComponentCheckOf(run, context.store, context.settings, session::Kind::Permissions);
    if (!frame)
        return {};
    ui::Progress& section = run.progress;
    for (const int id : {ids::kScanDrive, ids::kScanFile, ids::kScanTotal})
        section.setText(id, "");
    section.setText(ids::kChangedCount, "0");
    PermissionsCheckShow show;
    PermissionsComparison comparison(context.mounts, &show);
    frames::KindComparisonRun<PermissionsChange> kindRun(comparison, PermissionsReportFormat(),
                                                         &show);
    frame->itemId = ids::kScanFile;
    frame->barId = kComponentCheckBar;
    frame->completion = kComponentCompletion;
    return frames::RunComponentCheck(*frame, kindRun);
}

} // namespace permissions
