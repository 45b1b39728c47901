#pragma once

#include "filecontents/check/FileContentsChecker.h"
#include "frames/CheckFrame.h"
#include "platform/MountTable.h"
#include "session/KindEntryPoints.h"
#include "session/StoreContext.h"

#include <cstddef>
#include <functional>

namespace session {
class Settings;
}

// The file-contents component of a complete system: the complete system's own file, checked in
// its section of the complete-system check window. Every listed file is digested again and only
// the digest decides; nothing is asked and the database is never changed.
namespace filecontents {

struct FilesComponentCheckSetup {
    const session::StoreContext& store;
    session::Settings& settings;
    std::size_t digestWorkers = 0; // 0 for one per online CPU
    // The drives, whose mount point "Scanning Drive:" names for the file in hand.
    const platform::MountTable& drives;
    frames::DatabaseOpener open = store::OpenForWork;
};

// The file-contents section of the complete-system check window.
extern const frames::ComponentSection kComponentSection;

// Checks the files listed in run.completeSystemPath, whose seal the driver has just tested. The
// report is stored and the time of the check goes into the database's main record only when the
// check runs to its end; Cancel sets run.cancel.completeCheckCancelled.
frames::ComponentOutcome CheckCompleteFilesComponent(const session::ComponentContext& run,
                                                     const FilesComponentCheckSetup& setup);

} // namespace filecontents
