#include "services/ServiceChange.h"

#include "platform/RecordText.h"
#include "services/ServiceRecord.h"
#include "ui/Progress.h"

namespace services {

void ServiceCounts::count(const ServiceChange& change) {
    switch (change.code) {
    case ServiceChangeCode::Changed:
        ++changed;
        return;
    case ServiceChangeCode::Added:
        ++added;
        return;
    case ServiceChangeCode::Removed:
        ++removed;
        return;
    }
}

namespace {

// A record's fields already end in DEL: the code is one more field.
void AppendLine(std::string& out, std::string_view record, std::string_view code) {
    out += record;
    out += code;
    out += platform::kFieldSeparator;
    out += '\n';
}

} // namespace

std::string ServiceReportLines(const ServiceChange& change) {
    std::string lines;
    switch (change.code) {
    case ServiceChangeCode::Changed:
        AppendLine(lines, change.storedRecord, "Cf");
        AppendLine(lines, change.liveRecord, "Ct");
        break;
    case ServiceChangeCode::Added:
        AppendLine(lines, change.liveRecord, "A");
        break;
    case ServiceChangeCode::Removed:
        AppendLine(lines, change.storedRecord, "R");
        break;
    }
    return lines;
}

database::ReportFormat<ServiceChange> ServiceReportFormat() {
    return {.change = ServiceReportLines};
}

std::optional<std::vector<std::string_view>> ParseServiceReport(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::string_view raw : platform::SplitLines(text)) {
        // A reader that cut the final line feed leaves its carriage return.
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        if (raw.size() < 2 || raw.back() != platform::kFieldSeparator)
            return std::nullopt;
        const size_t recordEnd = raw.rfind(platform::kFieldSeparator, raw.size() - 2) + 1;
        const std::string_view code = raw.substr(recordEnd, raw.size() - 1 - recordEnd);
        // The record is one the check takes from the database or builds: the report holds
        // nothing else, and its state words tell it from another kind's report.
        if (!HasServiceRecordShape(raw.substr(0, recordEnd)) ||
            !platform::IsEscapedRecordText(code))
            return std::nullopt;
        lines.push_back(raw);
    }
    return lines;
}

namespace ids = ui::progress_ids;

const ServiceShowIds kCheckWindowIds = {.name = ids::kServiceName,
                                        .file = ids::kServiceFile,
                                        .total = ids::kServiceTotal,
                                        .added = ids::kServiceAdded,
                                        .removed = ids::kServiceRemoved,
                                        .changed = ids::kServiceChanged};

void ShowServiceCounts(ui::Progress& window, const ServiceShowIds& ids,
                       const ServiceCounts& counts) {
    window.setText(ids.added, std::to_string(counts.added));
    window.setText(ids.removed, std::to_string(counts.removed));
    window.setText(ids.changed, std::to_string(counts.changed));
}

} // namespace services
