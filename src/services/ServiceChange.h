#pragma once

#include "frames/ChangeCounts.h"
#include "frames/ReportWriter.h"
#include "platform/RecordText.h"
#include "ui/ChangeColours.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Progress;
}

// What a check of a services database finds, the lines of the "ServsChk" report written and read
// back, and the counts the windows show.
namespace services {

enum class ServiceChangeCode {
    Changed, // Cf then Ct: the same name, another record
    Added,   // A: a listed service the database does not hold
    Removed, // R: a stored service no longer listed
};

struct ServiceChange {
    ServiceChangeCode code = ServiceChangeCode::Changed;
    std::string name;
    // The stored line without its line end, as stored; Changed and Removed.
    std::string storedRecord;
    // The record built now (ServiceRecord::text); Changed and Added.
    std::string liveRecord;

    bool operator==(const ServiceChange&) const = default;
};

// The report's lines of one change, each ended by CR LF, the code the last field: stored "Cf" DEL,
// live "Ct" DEL; live "A" DEL; stored "R" DEL.
std::string ServiceReportLines(const ServiceChange& change);
frames::ReportFormat<ServiceChange> ServiceReportFormat();

// What a report view shows of a code: its words, its row, and whether its picture is the warning
// of a service's new details rather than the service's own.
struct ServiceReportCode {
    std::string_view text; // as the report writes it
    std::string_view status;
    ui::ReportRowStyle row;
    bool warningPicture = false;
};

// One line of a report as read back.
struct ServsChkLine {
    std::string_view record; // the record's fields, each followed by DEL, as stored
    std::string_view code;

    // What the view shows of the code; a code outside the four shows as no change.
    const ServiceReportCode& reportCode() const;
};

// The lines of a services report: a record of the shape a services database holds
// (HasServiceRecordShape), then the code and DEL; read as far as they have that shape. A line of
// another shape, wherever it stands, makes the report no services report. A code outside the
// four is taken.
platform::ReportLines<ServsChkLine> ParseServiceReport(std::string_view text);
// One such line without its line end; nothing when it is not of that shape.
std::optional<ServsChkLine> ReadServsChkLine(std::string_view raw);

// Where a window shows a services comparison.
struct ServiceShowIds {
    int name;
    int file;
    int total;
    int added;
    int removed;
    int changed;
};
extern const ServiceShowIds kCheckWindowIds;

} // namespace services
