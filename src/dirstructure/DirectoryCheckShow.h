#pragma once

#include "database/ReportWriter.h"
#include "dirstructure/DirectoryChange.h"

#include <functional>
#include <string_view>

namespace ui {
class Progress;
}

// What the standalone check's window shows beside the report: the ten counts, kept as each change
// is written.
namespace dirstructure {

// The check window's title, followed by the database's path.
inline constexpr std::string_view kCheckTitle = "Checking directory structure database: ";

// The counts in their lines of the check's window.
void ShowDirectoryCounts(ui::Progress& window, const DirectoryCounts& counts);

// The report's format, which also shows counts (the comparison's, already holding the change) in
// the window window() gives, if any.
database::ReportFormat<DirectoryChangeRecord>
CountsShownReportFormat(const DirectoryCounts& counts, std::function<ui::Progress*()> window);

} // namespace dirstructure
