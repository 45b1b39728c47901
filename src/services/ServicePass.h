#pragma once

#include "platform/ServiceSource.h"
#include "schedule/ComparisonPass.h"
#include "schedule/ScheduledLogEntry.h"
#include "services/ServiceChange.h"
#include "services/ServiceChecker.h"

#include <cstdint>
#include <string>
#include <vector>

// A services check as the scheduled log writes it: each change as its labelled blocks, the removed
// services after the listed ones, then the four totals.
namespace services {

// A changed service: its name, the stored block and the block of now; a new service: the block of
// now; a removed one: the stored block. The stored block always has its ten lines, the block of
// now only the first five when the service's configuration could not be read. Every value stays
// escaped as the record holds it.
void LogServiceChange(const ServiceChange& change, schedule::ScheduledLogEntry& entry);

// The totals of a pass that took up `checked` services. A pass that ran to its end first closes
// the removed services with an empty line; a cancelled one has none to close.
std::vector<std::string> ServiceLogTotals(uint64_t checked, const frames::ChangeCounts& counts,
                                          bool cancelled);

// How a logging pass writes a services check. The tray's bar steps once for each stored line
// taken up (rather than for each service listed), so it ends full whatever was added or removed.
schedule::LogFormat<ServiceChange, ServiceChecker> ServiceLogFormat();

} // namespace services
