#pragma once

#include "frames/FilledCreation.h"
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

// One root of a registry database, or of a complete system's registry component: its lines
// appended to the run's database. Throws platform::FileError when they can't be stored. False
// when the user cancelled (state.cancelled).
bool CreateRegistryRoot(int rootIndex, RegistryCreationRun& run);

// What a creation works with; all held by reference.
struct RegistryCreationContext {
    const session::StoreContext& store;
    session::Settings& settings;
    const platform::Registry& registry;
    // The creation window, or the complete-system driver's.
    ui::Progress& progress;
};

using CreationResult = frames::CreationResult;

// Fills the registry database of target (frames::RunFilledCreation): roots 0 to 4 into its
// file, then the commit with its record and backup copy. A database of its own ends with the
// completion and the wait for OK in the creation window's fields; a component shows its walk in
// the registry section of the driver's window, whose end the driver shows.
CreationResult CreateRegistryDatabase(const frames::CreationTarget& target,
                                      const RegistryCreationContext& context);

} // namespace registry
