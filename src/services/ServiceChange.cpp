#include "services/ServiceChange.h"

#include "platform/RecordText.h"
#include "services/ServiceRecord.h"
#include "ui/Progress.h"

namespace services {

namespace {

namespace colours = ui::colours;

// Each code as the report writes it and as the view shows it.
constexpr ServiceReportCode kAddedCode{"A", "Added", ui::RowOnList(1, colours::kBlue)};
constexpr ServiceReportCode kRemovedCode{"R", "Removed", ui::RowOnGrey(2, colours::kRed)};
constexpr ServiceReportCode kOldDetailsCode{"Cf", "Changed - Old Details", ui::PlainRow(3)};
constexpr ServiceReportCode kNewDetailsCode{"Ct", "Changed - New Details",
                                            ui::RowOnGrey(4, colours::kDarkRed), true};
constexpr ServiceReportCode kOtherCode{{}, {}, ui::PlainRow(0)};
constexpr const ServiceReportCode* kReportCodes[] = {&kAddedCode, &kRemovedCode, &kOldDetailsCode,
                                                     &kNewDetailsCode};

// A record's fields already end in DEL: the code is one more field. The report's lines are
// appended, so they end CR LF.
void AppendLine(std::string& out, std::string_view record, const ServiceReportCode& code) {
    out += record;
    out += code.text;
    out += platform::kFieldSeparator;
    out += platform::kCrLf;
}

} // namespace

std::string ServiceReportLines(const ServiceChange& change) {
    std::string lines;
    switch (change.code) {
    case ServiceChangeCode::Changed:
        AppendLine(lines, change.storedRecord, kOldDetailsCode);
        AppendLine(lines, change.liveRecord, kNewDetailsCode);
        break;
    case ServiceChangeCode::Added:
        AppendLine(lines, change.liveRecord, kAddedCode);
        break;
    case ServiceChangeCode::Removed:
        AppendLine(lines, change.storedRecord, kRemovedCode);
        break;
    }
    return lines;
}

frames::ReportFormat<ServiceChange> ServiceReportFormat() {
    return {.change = ServiceReportLines};
}

const ServiceReportCode& ServsChkLine::reportCode() const {
    for (const ServiceReportCode* known : kReportCodes)
        if (known->text == code)
            return *known;
    return kOtherCode;
}

platform::ReportLines<ServsChkLine> ParseServiceReport(std::string_view text) {
    return platform::ReadReportLines<ServsChkLine>(text, ReadServsChkLine);
}

std::optional<ServsChkLine> ReadServsChkLine(std::string_view raw) {
    if (raw.size() < 2)
        return std::nullopt;
    const size_t recordEnd = raw.rfind(platform::kFieldSeparator, raw.size() - 2) + 1;
    const std::string_view record = raw.substr(0, recordEnd);
    const std::string_view code = raw.substr(recordEnd, raw.size() - 1 - recordEnd);
    // The record is one the check takes from the database or builds: the report holds nothing
    // else, and its state words tell it from another kind's report.
    if (!HasServiceRecordShape(record) || !platform::IsEscapedRecordText(code))
        return std::nullopt;
    return ServsChkLine{record, code};
}

namespace ids = ui::progress_ids;

const ServiceShowIds kCheckWindowIds = {.name = ids::kServiceName,
                                        .file = ids::kServiceFile,
                                        .total = ids::kServiceTotal,
                                        .added = ids::kServiceAdded,
                                        .removed = ids::kServiceRemoved,
                                        .changed = ids::kServiceChanged};

} // namespace services
