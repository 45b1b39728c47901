#pragma once

#include "crypto/DigestAlgorithm.h"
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

// The "All Files" add over "*" into run.completeSystemPath, with the run's backup choice in place
// of the configured one, its bar and texts in the file-contents section; it ends "Complete." with
// the section's mark and the bar full, the window left open for the next component. Cancel (no
// question asked) or a failure (the cause told) removes the whole complete system, closes the
// window and sets run.cancel.creationCancelled.
void CreateCompleteFilesComponent(const session::ComponentContext& run,
                                  const FilesComponentSetup& setup);

} // namespace filecontents
