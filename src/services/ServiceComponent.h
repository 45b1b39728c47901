#pragma once

#include "frames/CheckFrame.h"
#include "platform/ServiceSource.h"
#include "services/ServiceChange.h"
#include "session/KindEntryPoints.h"

// The services component of a complete-system check: its file compared with the services listed
// now, in the services section of the driver's window, its report stored as the current services
// report.
namespace services {

extern const ServiceShowIds kComponentSectionIds;
// The section's fields that show the completion once the component has been checked, and its
// tick.
extern const ui::Completion kComponentCompletion;

struct ServiceComponentCheck {
    session::StoreContext store;
    session::Settings& settings;
    platform::ServiceSource& source;
    frames::DatabaseOpener open = store::OpenForWork;
};

frames::ComponentOutcome CheckCompleteServicesComponent(const ServiceComponentCheck& check,
                                                        const session::ComponentContext& run);

} // namespace services
