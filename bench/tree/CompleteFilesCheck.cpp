/*
 * Packs the caller's separate arguments into the file-contents engine's own setup and returns that
 * engine's outcome unchanged.
 */
#include "CompleteFilesCheck.h"

#include "filecontents/check/CompleteFilesComponent.h"

namespace treebench {

frames::ComponentOutcome CheckFilesComponent(const session::ComponentContext& run,
                                             const session::StoreContext& store,
                                             session::Settings& settings,
                                             const platform::MountTable& drives,
                                             std::size_t workers) {
    // C++ wants these designators in the setup's member order, so reordering its members breaks
    // this call.
    return filecontents::CheckCompleteFilesComponent(
        run, {.store = store, .settings = settings, .digestWorkers = workers, .drives = drives});
}

} // namespace treebench
