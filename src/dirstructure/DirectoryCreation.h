#pragma once

#include "frames/CreationSteps.h"
#include "platform/MountTable.h"
#include "platform/RecycleBin.h"
#include "platform/Walker.h"

#include <string>
#include <string_view>

namespace session {
class Settings;
struct StoreContext;
} // namespace session
namespace ui {
class Progress;
}

// Creating a directory-structure database: one walk of every drive into the four lists, which go
// into place with the re-sealed record and their backup copies in one commit.
namespace dirstructure {

// The window's title, followed by the database's path.
inline constexpr std::string_view kCreationTitle = "Creating new directory structure database: ";

// What the creation works with; all held by reference.
struct DirectoryCreationContext {
    const session::StoreContext& store;
    session::Settings& settings;
    const platform::MountTable& mounts;
    const platform::RecycleBin& bin;
    ui::Progress& progress;
    platform::WalkOptions walk = {};
};

using CreationResult = frames::CreationResult;

// Fills the empty database at path, whose record the create command has written, in its window
// (frames::RunFilledCreation): the walk, the phase line during the commit, then the completion
// and the wait for OK.
CreationResult CreateDirectoryStructureDatabase(const std::string& path,
                                                const DirectoryCreationContext& context);

} // namespace dirstructure
