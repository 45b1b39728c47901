#pragma once

#include "frames/ReportWriter.h"
#include "permissions/PermissionsRecord.h"
#include "platform/AccessRights.h"
#include "platform/RecordText.h"
#include "ui/ChangeColours.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a check of a permissions database finds, and the lines of the "PermsChk" report written and
// read back.
namespace permissions {

// One path whose entries differ from the recorded ones.
struct PermissionsChange {
    std::string path;       // as it is on disk
    std::string storedPath; // escaped, as the line holds it
    std::string recorded;   // the stored entries field, each entry followed by 0x7F
    std::string current;    // the entries now, in the same form
};

// The report's record of a change: the line as recorded, then the current line, each ending CR LF.
std::string PermissionsChangeRecord(const PermissionsChange& change);
// One PermissionsChangeRecord a change.
frames::ReportFormat<PermissionsChange> PermissionsReportFormat();

// One line of a report as read back: a path and its entries as recorded or, on the line after one
// of the same path, as the check found them.
struct PermsChkLine {
    std::string_view path;    // escaped, as the report holds it
    std::string_view entries; // each entry followed by 0x7F; empty when there are none
    bool current = false;

    // The entries, their names escaped.
    std::vector<platform::AccessEntryParts> entryParts() const;
    // Recorded rows as the list draws its own, those found now in red on light grey.
    ui::ReportRowStyle row() const { return ui::PairedLineRow(current); }
};

// The lines of a report text, each of the shape a permissions database holds
// (PermissionsShapeCheck) with 0x7F after the path even when no entries follow; read as far as
// they have that shape. A line of another shape, wherever it stands, makes the report no
// permissions report.
platform::ReportLines<PermsChkLine> ParsePermsChkReport(std::string_view text);
// Reads such lines one at a time, in the report's order: a line is the current one of its file
// when the line before it names the same path.
class PermsChkLineReader {
public:
    std::optional<PermsChkLine> operator()(std::string_view raw);

private:
    PermissionsShapeCheck shape_;
    std::string previousPath_;
    bool first_ = true;
};

} // namespace permissions
