/*
 * Runs the services check as one section of a larger check window. The constants tie the section
 * to its window fields, and the function joins a ServiceChecker to the shared component frame that
 * drives it. One show object serves both the checker, which feeds it services and counts, and the
 * comparison run.
 */
#include "services/ServiceComponent.h"

#include "services/ServiceChecker.h"
#include "session/KindReport.h"
#include "session/StoreContext.h"
#include "ui/Progress.h"

namespace services {

namespace ids = ui::progress_ids;

// Differs from kCheckWindowIds only in the changed count, which has its own field in this section.
const ServiceShowIds kComponentSectionIds = {.name = ids::kServiceName,
                                             .file = ids::kServiceFile,
                                             .total = ids::kServiceTotal,
                                             .added = ids::kServiceAdded,
                                             .removed = ids::kServiceRemoved,
                                             .changed = ids::kServiceSectionChanged};
const ui::Completion kComponentCompletion = {
    .fields = {ids::kServiceName, ids::kServiceFile, ids::kServiceTotal},
    .markId = ids::kServiceSectionMark};

// The ids under counts repeat those of kComponentSectionIds; the two must agree for the section to
// address the fields the show writes.
const frames::ComponentSection kComponentSection = {
    .kind = session::Kind::Services,
    .labels = {{ids::kServiceSectionLabels[0], "Service Name:"},
               {ids::kServiceSectionLabels[1], "File:"},
               {ids::kServiceSectionLabels[2], "Total Number Of Services:"}},
    .emptied = {ids::kServiceName, ids::kServiceFile, ids::kServiceTotal},
    .counts = {ids::kServiceAdded, ids::kServiceRemoved, ids::kServiceSectionChanged},
    .barId = ids::kServiceSectionBar,
    .completion = kComponentCompletion};

frames::ComponentOutcome CheckCompleteServicesComponent(const session::ComponentContext& run,
                                                        const ServiceComponentCheckSetup& setup) {
    // checker keeps a pointer to show, so show is declared first and destroyed after it.
    ProgressServiceShow show(kComponentSectionIds);
    ServiceChecker checker(setup.source, &show);
    frames::KindComparisonRun<ServiceChange> compared(checker, ServiceReportFormat(), &show);
    return frames::CheckComponentInSection(run, {setup.store, setup.settings, setup.open},
                                           kComponentSection, compared);
}

} // namespace services
