#pragma once

#include "support/Installation.h"

#include <cstdint>
#include <string>
#include <vector>

// The fixed time of the kinds' logged test passes, the golden files their entries are compared
// with, and the tray bar they fill.
namespace testsupport {

// 07:05:09 on 3 March 2024 (UTC): the time every test pass stamps.
inline constexpr int64_t kPassUnixTime = 1709449509;

// Compares text, inst.root written "ROOT", with tests/<folder>/golden/<name>.log byte for byte;
// with DARIRUDIZI_WRITE_GOLDEN set, writes the file first.
void ExpectGoldenLog(const Installation& inst, const std::string& folder, const std::string& name,
                     std::string text);

// One entry as a pass writes it over the database at databasePath, stamped 07:05:09 on 3 March
// 2024: the kind's lines, then its totals, then e-mail turned off.
std::string LogEntryText(const std::string& databasePath,
                         const std::vector<std::string>& lines = {},
                         const std::vector<std::string>& totals = {});

// The slots a tray bar over entries shows full after steps, each slot and level checked in range.
int FullTraySlots(int64_t entries, int64_t steps);

} // namespace testsupport
