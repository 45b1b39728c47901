#pragma once

#include "crypto/DigestAlgorithm.h"
#include "filecontents/add/AddPrescan.h"
#include "frames/CreationSteps.h"
#include "platform/MountTable.h"
#include "session/KindEntryPoints.h"
#include "store/DatabaseStore.h"

namespace session {
class Settings;
struct StoreContext;
} // namespace session

// The file-contents component of a complete system: every file of every drive added to the
// complete system's own database, in the file-contents section of the creation window.
namespace filecontents {

// What the component works with beside the driver's context; all held by reference.
struct FilesComponentSetup {
    const session::StoreContext& store;
    session::Settings& settings;
    store::DatabaseStore& storage;
    const platform::MountTable& mounts;
    // The digest of the complete system's record.
    crypto::DigestAlgorithm algorithm = crypto::DigestAlgorithm::Md5;
};

// The creation choices and the pre-scan of the complete system at context.databasePath: the
// "All Files" front end, with the complete system's own files left out of the walk as the
// component leaves them out, so that it counts what the component adds.
AddRequest PrescanCompleteSystem(const CriteriaDialogFunction& dialog, PrescanContext context,
                                 const store::BackupCopySettings& copies,
                                 store::DatabaseStore& storage, ui::Prompter& prompter,
                                 const SearchWindowFactory& openSearchWindow);

// The "All Files" add over "*" into run.completeSystemPath, with the run's backup choice in place
// of the configured one, its bar and texts in the file-contents section; it ends complete with
// the section's mark and the bar full, the window left open for the next component. Cancel (no
// question asked) or a failure (the cause told) sets run.cancel.creationCancelled and leaves the
// complete system to the driver.
frames::CreationResult CreateCompleteFilesComponent(const session::ComponentContext& run,
                                                    const FilesComponentSetup& setup);

} // namespace filecontents
