/*
 * Runs the directory-structure comparison as one component of a complete-system check. Each call
 * builds a show, a comparison that reports to it and a run joining the two, then returns the
 * outcome of the shared section check. All three are locals that last only for that call.
 */
#include "dirstructure/DirectoryComponent.h"

#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComparison.h"
#include "frames/ComponentFile.h"
#include "session/KindReport.h"
#include "session/StoreContext.h"
#include "ui/Progress.h"

#include <iterator>

namespace dirstructure {

namespace {

namespace ids = ui::progress_ids;

} // namespace

// Kept beside the section, which copies it as the program starts.
const ui::Completion kComponentCompletion = {
    .fields = {ids::kScanFile, ids::kScanTotal, ids::kScanDrive}, .markId = ids::kDirectoryMark};

// Must stay below kComponentCompletion: constants of one file that need run-time initialization
// are set up in order of definition, and this one copies it.
const frames::ComponentSection kComponentSection = {
    .kind = session::Kind::DirectoryStructure,
    .emptied = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal},
    .counts = {std::begin(kCountIds), std::end(kCountIds)},
    .itemId = ids::kScanFile,
    .barId = ids::kDirectoryCheckBar,
    .completion = kComponentCompletion};

frames::ComponentOutcome CheckCompleteDirectoryComponent(const session::ComponentContext& run,
                                                         const DirectoryComponentSetup& setup) {
    // The section has no phase line.
    DirectoryCheckShow show(false);
    // Holds a pointer to show and references into setup, so show is declared first and destroyed
    // last.
    DirectoryComparison comparison(
        setup.store, setup.settings, setup.mounts, setup.bin,
        {.lists = ComponentListPaths(run.completeSystemPath),
         .fatAdjustment = setup.fatAdjustment,
         .walk = frames::WalkBesideTheRun(setup.walk, run.completeSystemPath),
         .watcher = &show});
    frames::KindComparisonRun<DirectoryChangeRecord> compared(comparison, DirectoryReportFormat(),
                                                              &show);
    return frames::CheckComponentInSection(run, {setup.store, setup.settings}, kComponentSection,
                                           compared);
}

} // namespace dirstructure
