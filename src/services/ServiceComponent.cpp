#include "services/ServiceComponent.h"

#include "services/ServiceChecker.h"
#include "session/ComponentReport.h"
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

database::ComponentOutcome CheckCompleteServicesComponent(const ServiceComponentCheck& check,
                                                          const session::ComponentContext& run) {
    ui::Progress& section = run.progress;
    std::optional<session::ComponentReport> report =
        database::ComponentCheckReport(check.store, run.cancel, session::Kind::Services);
    if (!report)
        return {};
    const ServiceShowIds& shown = kComponentSectionIds;
    const char* labels[] = {"Service Name:", "File:", "Total Number Of Services:"};
    for (size_t i = 0; i < std::size(labels); ++i)
        section.setText(ids::kServiceSectionLabels[i], labels[i]);
    for (const int id : {shown.name, shown.file, shown.total})
        section.setText(id, "");
    ShowServiceCounts(section, shown, {});

    ProgressServiceShow show(shown, [&section] { return &section; });
    ServiceChecker checker(check.source, &show);
    database::KindComparisonRun<ServiceChange> compared(checker, ServiceReportFormat());
    return database::RunComponentCheck(
        {.store = check.store,
         .settings = check.settings,
         .path = run.completeSystemPath + "S",
         .section = section,
         .cancel = run.cancel,
         .report = std::move(*report),
         .itemId = 0,
         .barId = ids::kServiceSectionBar,
         .completed =
             [&shown](ui::Progress& done) {
                 ShowServiceCheckComplete(done, shown);
                 done.setStatusIconAt(ids::kServiceSectionMark,
                                      ui::Progress::StatusIcon::Complete);
             },
         .open = check.open},
        compared);
}

} // namespace services
