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

struct ServiceComponentCheckSetup {
    session::StoreContext store;
    session::Settings& settings;
    platform::ServiceSource& source;
    frames::DatabaseOpener open = store::OpenForWork;
};

// The services section of the complete-system check window. The component runs to its end once
// started (session::Component).
extern const frames::ComponentSection kComponentSection;

frames::ComponentOutcome CheckCompleteServicesComponent(const session::ComponentContext& run,
                                                        const ServiceComponentCheckSetup& setup);

} // namespace services
