#pragma once

#include "frames/CreationSteps.h"
#include "platform/MountTable.h"
#include "platform/Walker.h"
#include "session/KindEntryPoints.h"

#include <string>
#include <string_view>

namespace session {
class Settings;
struct StoreContext;
} // namespace session
namespace ui {
class Progress;
}

// Creating a permissions database, on its own or as a complete system's component: one walk of
// every drive, a line for each folder and file, stored and sealed in one commit.
namespace permissions {

// The window's title, followed by the database's path.
inline constexpr std::string_view kCreationTitle = "Creating new permissions database: ";

// Where a creation shows itself in its window.
struct CreationWindowIds {
    int drive;
    int file;
    int count;
    int status = 0; // the phase line; 0 where the window has none for this kind
    int bar = 0;    // the bar that follows the files walked; 0 for none
    int mark = 0;   // the completion mark; 0 for the window's own status icon
};
// The permissions group of the complete-system creation window.
inline constexpr CreationWindowIds kComponentCreationIds{
    .drive = 307, .file = 308, .count = 309, .status = 0, .bar = 1008, .mark = 1202};

// What a creation works with; all held by reference.
struct PermissionsCreationContext {
    const session::StoreContext& store;
    session::Settings& settings;
    const platform::MountTable& mounts;
    platform::WalkOptions walk = {};
};

using CreationResult = frames::CreationResult;

// Fills the empty database at path, whose record the create command has written, showing the
// walk in window (the ids of the creation window). Every folder and file gets its line, the
// database's own files and their copies included: they exist, empty, before the walk, and their
// entries are those its commit keeps.
CreationResult CreatePermissionsDatabase(const std::string& path,
                                         const PermissionsCreationContext& context,
                                         ui::Progress& window);

// Writes the permissions component of the complete system being created, in the driver's window,
// and appends its record sealed. When it does not complete, the run's creation is marked
// cancelled and the complete system left to the driver.
CreationResult CreatePermissionsComponent(const session::ComponentContext& run,
                                          const PermissionsCreationContext& context);

} // namespace permissions
