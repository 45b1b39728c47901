#include "services/ServiceComponent.h"

#include "services/ServiceChecker.h"
#include "session/KindReport.h"
#include "session/StoreContext.h"
#include "ui/Progress.h"

namespace services {

namespace ids = ui::progress_ids;

const ServiceShowIds kComponentSectionIds = {.name = ids::kServiceName,
                                             .file = ids::kServiceFile,
                                             .total = ids::kServiceTotal,
                                             .added = ids::kServiceAdded,
                                             .removed = ids::kServiceRemoved,
                                             .changed = ids::kServiceSectionChanged};
const ui::Completion kComponentCompletion = {
    .fields = {ids::kServiceName, ids::kServiceFile, ids::kServiceTotal},
    .markId = ids::kServiceSectionMark};

frames::ComponentOutcome CheckCompleteServicesComponent(const ServiceComponentCheck& check,
                                                        const session::ComponentContext& run) {
    ui::Progress& section = run.progress;
    std::optional<frames::ComponentCheck> frame =
        frames::ComponentCheckOf(run, check.store, check.settings, session::Kind::Services);
    if (!frame)
        return {};
    const ServiceShowIds& shown = kComponentSectionIds;
    const char* labels[] = {"Service Name:", "File:", "Total Number Of Services:"};
    for (size_t i = 0; i < std::size(labels); ++i)
        section.setText(ids::kServiceSectionLabels[i], labels[i]);
    for (const int id : {shown.name, shown.file, shown.total})
        section.setText(id, "");
    ShowServiceCounts(section, shown, {});

    ProgressServiceShow show(shown);
    ServiceChecker checker(check.source, &show);
    frames::KindComparisonRun<ServiceChange> compared(checker, ServiceReportFormat(), &show);
    frame->itemId = 0;
    frame->barId = ids::kServiceSectionBar;
    frame->completion = kComponentCompletion;
    frame->open = check.open;
    // The last component runs to its end whatever happens meanwhile; the driver's final wait
    // sees a Cancel pressed in the meantime.
    frame->endsTheRun = false;
    return frames::RunComponentCheck(*frame, compared);
}

} // namespace services
