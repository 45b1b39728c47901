/*
 * Joins the permissions comparison to the shared component check: one object shows progress, one
 * compares, and the frame runs both within the window section described by the constants here.
 */
#include "permissions/PermissionsCheck.h"

#include "session/StoreContext.h"
#include "ui/Progress.h"

namespace permissions {

namespace {

namespace ids = ui::progress_ids;

} // namespace

const ui::Completion kComponentCompletion = {
    .fields = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal}, .markId = kComponentCheckMark};

const frames::ComponentSection kComponentSection = {
    .kind = session::Kind::Permissions,
    .emptied = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal},
    .counts = {ids::kChangedCount},
    .itemId = ids::kScanFile,
    .barId = kComponentCheckBar,
    .completion = kComponentCompletion};

frames::ComponentOutcome
CheckCompletePermissionsComponent(const session::ComponentContext& run,
                                  const PermissionsComponentCheckSetup& setup) {
    // Declared before the comparison and the run because both keep its address; it must outlive
    // them.
    PermissionsCheckShow show;
    PermissionsComparison comparison(setup.mounts, &show);
    // The comparison's changes pass through this run, which writes each as the report's pair of
    // lines.
    frames::KindComparisonRun<PermissionsChange> compared(comparison, PermissionsReportFormat(),
                                                          &show);
    return frames::CheckComponentInSection(run, {setup.store, setup.settings}, kComponentSection,
                                           compared);
}

} // namespace permissions
