/*
 * Turns a found change into the two lines of the report and reads such lines back. Writing puts
 * the same path on both lines, the recorded entries first; reading relies on that order, since
 * nothing in a line itself says which of the two it is.
 */
#include "permissions/PermissionsChange.h"

#include "permissions/PermissionsRecord.h"
#include "platform/RecordText.h"

namespace permissions {

namespace {

void AppendLine(std::string& text, std::string_view path, std::string_view entries) {
    text += path;
    text += platform::kFieldSeparator;
    text += entries;
    text += platform::kCrLf;
}

} // namespace

std::string PermissionsChangeRecord(const PermissionsChange& change) {
    std::string record;
    // Each line adds one separator byte and the two of CR LF, so two lines need 2 * 3 = 6 bytes
    // beyond the texts.
    record.reserve(2 * change.storedPath.size() + change.recorded.size() + change.current.size() +
                   6);
    AppendLine(record, change.storedPath, change.recorded);
    AppendLine(record, change.storedPath, change.current);
    return record;
}

frames::ReportFormat<PermissionsChange> PermissionsReportFormat() {
    return {.change = PermissionsChangeRecord};
}

std::vector<platform::AccessEntryParts> PermsChkLine::entryParts() const {
    std::vector<platform::AccessEntryParts> parts;
    // The line was read whole, so every entry splits.
    for (const std::string_view entry : PermissionsEntries(entries))
        parts.push_back(*platform::SplitAccessEntry(entry));
    return parts;
}

platform::ReportLines<PermsChkLine> ParsePermsChkReport(std::string_view text) {
    return platform::ReadReportLines<PermsChkLine>(text, PermsChkLineReader());
}

std::optional<PermsChkLine> PermsChkLineReader::operator()(std::string_view raw) {
    if (!shape_.hasShape(raw))
        return std::nullopt;
    const PermissionsRecord record = SplitPermissionsRecord(raw);
    // Paths /a, /a, /b give false, true, false. Without first_, an empty path on the first line
    // would equal the still empty previousPath_ and count as current.
    const bool current = !first_ && previousPath_ == record.path;
    first_ = false;
    previousPath_.assign(record.path);
    return PermsChkLine{record.path, record.entries, current};
}

} // namespace permissions
