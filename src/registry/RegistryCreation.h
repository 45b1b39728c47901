#pragma once

#include "database/FilledCreation.h"
#include "platform/Registry.h"
#include "registry/RegistryWalk.h"
#include "session/KindEntryPoints.h"
#include "ui/PumpPacer.h"

#include <string>
#include <string_view>

namespace store {
class StoredDatabase;
}

// Creating a registry database, or a complete system's registry component: the five roots walked
// one by one into the stored database, which goes into place with its re-sealed record and its
// backup copy in one commit.
namespace registry {

// The window's title, followed by the database's path.
inline constexpr std::string_view kCreationTitle = "Creating New Registry Structure Database: ";

// Where a creation shows the root, the key, the records written and the large-value notice: the
// fields of the creation window, or the registry section of a complete system's creation window.
struct RegistryCreationFields {
    int root;
    int key;
    int total;
    int notice;
};
inline constexpr RegistryCreationFields kCreationWindowFields{304, 305, 306, 307};
inline constexpr RegistryCreationFields kComponentFields{310, 311, 312, 313};

// One creation over the five roots: the store walked, the window, and the stored database the
// lines go into. The walk state counts the records over all roots.
class RegistryCreationRun {
public:
    RegistryCreationRun(const platform::Registry& registry, ui::Progress& progress,
                        RegistryCreationFields fields, store::StoredDatabase& out);

    const platform::Registry& registry;
    ui::Progress& progress;
    const RegistryCreationFields fields;
    store::StoredDatabase& out;
    RegistryWalkState state;
    ui::PumpPacer shown; // paces the key and total texts
    // Lines gathered for the database, appended together; its room is kept from root to root.
    std::string lines;
};

// One root of a registry database: its lines appended to the run's database. Throws
// platform::FileError when they can't be stored. False when the user cancelled (state.cancelled).
bool CreateRegistryDatabase(int rootIndex, RegistryCreationRun& run);
// The same for one root of a complete system's registry component.
bool CreateCompleteRegistryComponent(int rootIndex, RegistryCreationRun& run);

// What a creation works with; all held by reference.
struct RegistryCreationContext {
    const session::StoreContext& store;
    session::Settings& settings;
    const platform::Registry& registry;
    ui::Progress& progress;
};

using CreationResult = database::CreationResult;

// Fills the empty database at path, whose record the create command has written: roots 0 to 4,
// then the commit, the completion and the wait for OK.
CreationResult CreateRegistryDatabaseFile(const std::string& path,
                                          const RegistryCreationContext& context);

// What the registry component of a complete system works with besides the driver's run.
struct RegistryComponentContext {
    const session::StoreContext& store;
    session::Settings& settings;
    const platform::Registry& registry;
};

// The registry component of the complete system at run.completeSystemPath: roots 0 to 4 appended
// to the store the driver opened for it (run.registryStore), shown in the registry section of the
// driver's window, then finished with its record, seal and backup copy in one commit. Cancel, or a
// store that fails (the cause told), removes the whole complete system made so far and sets
// run.cancel.creationCancelled.
void CreateRegistryComponentFile(const session::ComponentContext& run,
                                 const RegistryComponentContext& context);

} // namespace registry
