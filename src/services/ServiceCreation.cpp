#include "services/ServiceCreation.h"

#include "services/ServiceEnumeration.h"
#include "session/StoreContext.h"
#include "store/StoredDatabase.h"
#include "ui/Progress.h"
#include "ui/PumpPacer.h"

#include <optional>
#include <vector>

namespace services {

namespace {

// Lines gathered before they go to the stored database together.
constexpr size_t kAppendBytes = 1 << 20;

// Lists the services and appends each record to out, showing the count of full records, paced by
// time. False when the user cancelled between services.
bool AppendServiceRecords(platform::ServiceSource& source, ui::Progress& progress,
                          store::StoredDatabase& out) {
    const ServiceCreationFields fields = kCreationWindowFields;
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
            if (progress.checkCancel())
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
    return true;
}

} // namespace

database::CreationResult CreateServicesDatabase(const std::string& path,
                                                const ServiceCreationContext& context) {
    const session::StoreContext& store = context.store;
    ui::Progress& progress = context.progress;
    std::optional<store::StoredDatabase> out;
    const auto fill = [&](const database::CreationCommitPlace& target) {
        database::OpenFilledDatabase(out, path, store, progress);
        progress.setText(kCreationWindowFields.status, "");
        if (!AppendServiceRecords(context.source, progress, *out))
            return false;
        progress.pump();
        out->commit(target.index, target.copies);
        return true;
    };
    const ServiceCreationFields fields = kCreationWindowFields;
    return database::RunFilledCreation(
        path, session::Kind::Services, store, context.settings, progress,
        {.fill = fill,
         .dropPlainCopies = [&] { out.reset(); },
         .completeFields = {fields.file, fields.total, fields.name}});
}

} // namespace services
