#pragma once

#include "dirstructure/DirectoryChange.h"
#include "dirstructure/DirectoryComparison.h"
#include "schedule/ComparisonPass.h"
#include "schedule/ScheduledLogEntry.h"

#include <string>
#include <vector>

// A directory-structure check as the scheduled log writes it: an empty line, one line a change,
// then the ten counts.
namespace dirstructure {

// The code's text ("File added:   " and the like), then the subject escaped.
std::string DirectoryLogLine(const DirectoryChangeRecord& change);
// The ten total lines, each a count and its label.
std::vector<std::string> DirectoryLogTotals(const DirectoryCounts& counts);

// How a logging pass writes a directory-structure check: the change lines are held until the
// comparison ends, so Cancel leaves none of them and no totals in the entry, only the frame's
// mark; the end of the session keeps what was found, without totals.
schedule::LogFormat<DirectoryChangeRecord, DirectoryComparison> DirectoryLogFormat();

} // namespace dirstructure
