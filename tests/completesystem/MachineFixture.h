#pragma once

#include "../services/UnitTree.h"
#include "completesystem/CompleteSystemCreation.h"
#include "dirstructure/DirectoryComponent.h"
#include "permissions/PermissionsCreation.h"
#include "platform/FileServiceSource.h"
#include "platform/MountTable.h"
#include "platform/RecycleBin.h"
#include "platform/Registry.h"
#include "session/KindEntryPoints.h"
#include "store/EncryptedDatabaseStore.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"

#include <string>

namespace testsupport {

// A machine whose one drive holds the installation (its databases and its backup folder among the
// walked files) and a small tree, with its own settings store and unit folders. The create command
// registers the complete system "sys"; create() fills it through the driver with every component
// the kinds create, in a recording window answered OK.
struct MachineFixture : Installation {
    explicit MachineFixture(bool databaseCopies = false);

    frames::CreationResult create();
    // The same in another window.
    frames::CreationResult create(ui::Progress& progress);

    const std::string sys = databasePath("sys");
    session::StoreContext context = store();
    const platform::MountTable mounts;
    const platform::RecycleBin bin;
    const platform::Registry settingsStore;
    const UnitTree units;
    platform::FileServiceSource serviceSource;
    store::EncryptedDatabaseStore storage;
    const dirstructure::DirectoryComponentSetup directory;
    const permissions::PermissionsCreationContext permissionsSetup;
    session::KindEntryPointTable kinds;
    RecordingProgress window;
};

} // namespace testsupport
