#include "services/ServiceCreation.h"

#include "services/ServiceEnumeration.h"
#include "store/StoredDatabase.h"
#include "ui/Progress.h"
#include "ui/PumpPacer.h"

#include <optional>
#include <vector>

namespace services {

namespace {

// Lines gathered before they go to the stored database together.
constexpr size_t kAppendBytes = 1 << 20;

// What a services database and a complete system's services component tell apart in their
// creation.
struct CreationPlan {
    ServiceCreationFields fields;
    // The standalone creation honours Cancel between services; a component only pumps.
    bool cancellable = true;
    // Shown in the name field once every service is listed.
    std::optional<std::string_view> listedText = std::nullopt;
    int completeMark = 0;
};

// Lists the services and appends each record to out, showing the count of full records, paced by
// time. False when the user cancelled between services.
bool AppendServiceRecords(const CreationPlan& plan, platform::ServiceSource& source,
                          ui::Progress& progress, store::StoredDatabase& out) {
    const ServiceCreationFields& fields = plan.fields;
    const std::vector<ServiceEntry> entries = ListServicesToStore(source);
    ui::PumpPacer shown;
    std::string lines;
    std::string name;
    std::string file;
    size_t total = 0;
    const auto show = [&] {
        progress.setText(fields.total, std::to_string(total));
        progress.setText(fields.name, name);
        progress.setText(fields.file, file);
    };
    for (const ServiceEntry& entry : entries) {
        if (shown.due()) {
            shown.restart();
            show();
            if (!plan.cancellable)
                progress.pump();
            else if (progress.checkCancel())
                return false;
        }
        ServiceRecord record = BuildServiceRecord(source, entry);
        if (record.configurationRead) {
            ++total;
            name = record.name;
            file = record.binaryPath;
        }
        lines += record.text();
        lines += "\r\n";
        if (lines.size() >= kAppendBytes) {
            out.append(lines);
            lines.clear();
        }
    }
    out.append(lines);
    show();
    if (plan.listedText)
        progress.setText(fields.name, std::string(*plan.listedText));
    return true;
}

// The one creation of a services file: the records, then the end the plan asks for.
frames::CreationResult CreateServices(const frames::CreationTarget& target,
                                      const CreationPlan& plan,
                                      const ServiceCreationContext& context) {
    ui::Progress& progress = context.progress;
    const ServiceCreationFields& fields = plan.fields;
    return frames::RunFilledCreation(
        target, context.store, context.settings, progress,
        {.fill =
             [&](frames::CreationFiles& files) {
                 if (fields.status != 0)
                     progress.setText(fields.status, "");
                 return AppendServiceRecords(plan, context.source, progress, files.database);
             },
         .end = {.completeFields = {fields.file, fields.total, fields.name},
                 .markId = plan.completeMark}});
}

} // namespace

frames::CreationResult CreateServicesDatabase(const std::string& path,
                                              const ServiceCreationContext& context) {
    return CreateServices(frames::CreationTarget::Database(path, session::Kind::Services),
                          {.fields = kCreationWindowFields}, context);
}

frames::CreationResult CreateCompleteServicesComponent(const session::ComponentContext& run,
                                                       const ServiceComponentSetup& setup) {
    return CreateServices(frames::CreationTarget::Component(run, session::Kind::Services),
                          {.fields = kComponentFields,
                           .cancellable = false,
                           .listedText = frames::kCreationAllDrivesText,
                           .completeMark = ui::progress_ids::kServicesMark},
                          {setup.store, setup.settings, setup.source, run.progress});
}

} // namespace services
