#pragma once

#include "dirstructure/DirectoryChange.h"
#include "schedule/ScheduledLogEntry.h"

#include <string>
#include <vector>

// A directory-structure check as the scheduled log writes it: one line a change, then the ten
// counts.
namespace dirstructure {

// The code's text ("File added:   " and the like), then the subject escaped.
std::string DirectoryLogLine(const DirectoryChangeRecord& change);
void LogDirectoryChange(const DirectoryChangeRecord& change, schedule::ScheduledLogEntry& entry);
// The ten total lines, each a count and its label.
std::vector<std::string> DirectoryLogTotals(const DirectoryCounts& counts);

} // namespace dirstructure
