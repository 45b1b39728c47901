#pragma once

#include "database/FilledCreation.h"
#include "platform/ServiceSource.h"

#include <string>
#include <string_view>

namespace session {
class Settings;
struct StoreContext;
} // namespace session
namespace ui {
class Progress;
}

// Creating a services database: every listed service's record appended to the stored database,
// which goes into place with its re-sealed record and its backup copy in one commit.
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
database::CreationResult CreateServicesDatabase(const std::string& path,
                                                const ServiceCreationContext& context);

} // namespace services
