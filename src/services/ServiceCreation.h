#pragma once

#include "frames/FilledCreation.h"
#include "platform/ServiceSource.h"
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

// Creating a services database, or a complete system's services component: every listed
// service's record appended to the stored database, which goes into place with its re-sealed
// record and its backup copy in one commit.
namespace services {

// The window's title, followed by the database's path.
inline constexpr std::string_view kCreationTitle = "Creating new services database: ";

// Where a creation shows the last service whose configuration was read, its binary path, the
// count of those services, and a status line that stays empty.
struct ServiceCreationFields {
    int name;
    int file;
    int total;
    int status;
};
inline constexpr ServiceCreationFields kCreationWindowFields{304, 305, 306, 307};
// The services section of a complete system's creation window, which has no status line.
inline constexpr ServiceCreationFields kComponentFields{314, 315, 316, 0};

// What a creation works with; all held by reference.
struct ServiceCreationContext {
    const session::StoreContext& store;
    session::Settings& settings;
    platform::ServiceSource& source;
    ui::Progress& progress;
};

// Fills the empty database at path, whose record the create command has written: the listing,
// each record, the commit, the completion and the wait for OK. A listing that fails is told and
// leaves nothing of the database, as Cancel between services does.
frames::CreationResult CreateServicesDatabase(const std::string& path,
                                              const ServiceCreationContext& context);

// What the services component works with besides the driver's run; all held by reference.
struct ServiceComponentSetup {
    const session::StoreContext& store;
    session::Settings& settings;
    platform::ServiceSource& source;
};

// The services component of the complete system at run.completeSystemPath, whose file the driver
// has made empty: the same records, in the services section of the driver's window ("All" once
// listed), finished with its own sealed record and its backup copy in one commit, the section
// then complete with its mark. Cancel is not asked: once it runs it runs to its end. A listing
// or a store that fails is told with its cause and sets run.cancel.creationCancelled, the
// complete system left to the driver.
frames::CreationResult CreateCompleteServicesComponent(const session::ComponentContext& run,
                                                       const ServiceComponentSetup& setup);

} // namespace services
