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

// What a check of a registry database finds: one change per stored or live record, the line of
// the "RegChk" report written and read back, the pairing of a value reported removed and added
// again, and the counts the windows and the scheduled log show.
namespace registry {

enum class RegistryChangeCode {
    Changed, // C: the same path, another type or data
    Removed, // R: a stored record the walk passed over
    Added,   // A: a live record the database does not hold
};

struct RegistryChange {
    RegistryChangeCode code = RegistryChangeCode::Changed;
    // The stored path for Changed and Removed, the live path for Added; the two are built alike.
    std::string path;
    // The stored line after its first DEL (type DEL data); Changed and Removed.
    std::string storedText;
    // The live record's type DEL data; Changed and Added.
    std::string liveText;

    bool operator==(const RegistryChange&) const = default;
};

// The code as the report writes it: "C", "R" or "A".
std::string_view CodeText(RegistryChangeCode code);

// The report line, ended by LF: stored line DEL "R" DEL; live line DEL "A" DEL; stored line DEL
// "C" DEL live text DEL.
std::string RegistryReportLine(const RegistryChange& change);
frames::ReportFormat<RegistryChange> RegistryReportFormat();

// What a report view shows of a code: its words and its row.
struct RegistryReportCode {
    std::string_view status;
    ui::ReportRowStyle row;
};

// One line of a report as read back: its fields, each empty where the line has none.
struct RegChkLine {
    std::string_view path;
    std::string_view type; // with data: as recorded, or for an added record as found
    std::string_view data;
    std::string_view code;
    std::string_view newType; // with newData: as found, on a "C" line only
    std::string_view newData;

    // The path cut at its first "\": the root's name (empty without one) and the rest.
    std::string_view root() const;
    std::string_view below() const;
    // What the view shows of the code; a code of no change the table knows (a line the report's
    // reader refuses) shows nothing.
    const RegistryReportCode& reportCode() const;
};
// Reads the fields of a report line without its line end, whatever its shape: for the pairing
// pass over a report just written.
RegChkLine ReadRegChkLine(std::string_view line);
// The lines of a report text, each as RegistryReportLine writes it: a record of the shape every
// creation writes, a code the table knows and, after "C", the type and data found, every field
// ended by DEL and every line by LF; read as far as they read so. A line that reads otherwise, on
// whatever page, makes the report no registry report.
platform::ReportLines<RegChkLine> ParseRegChkReport(std::string_view text);
// One such line without its line end; nothing when it reads otherwise.
std::optional<RegChkLine> ReadRegChkReportLine(std::string_view raw);
// How the writer ends the report's lines.
inline constexpr platform::ReportLineEnds kRegChkLineEnds = platform::ReportLineEnds::LineFeedOnly;

// Where a window shows a registry comparison: CRegcheck's lines, or the registry section of the
// complete-system window.
struct RegistryShowIds {
    int root;
    int key;
    int total;
    int added;
    int removed;
    int changed;
    int notice; // the status line: the large-value notice, "Verifying..."
};
extern const RegistryShowIds kCheckWindowIds;
extern const RegistryShowIds kComponentSectionIds;

// The status line's text while the report is paired.
inline constexpr std::string_view kVerifyingText = "Verifying...";

// The pairing pass over a finished report held in memory: a value reported removed and, further on
// among the records of its key, added again under exactly the same path leaves nothing when its
// type and data are the same and one "C" record when they differ; every other record stays as it
// is, in order. counts follows; window, if any, shows "Verifying..." in its status line and the
// counts as they change, and the status line is emptied at the end.
void VerifyRegistryReport(std::string& report, frames::ChangeCounts& counts, ui::Progress* window,
                          const RegistryShowIds& ids = kCheckWindowIds);

} // namespace registry
