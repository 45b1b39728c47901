/*
 * Builds log entries with a fixed time stamp, compares text with golden files kept in the source
 * tree, and counts the full slots of a tray bar after a run of steps. The fixed stamp and the
 * replaced root keep the compared text the same from run to run.
 */
#include "support/LoggedPassRun.h"

#include "schedule/ScheduledLogEntry.h"
#include "schedule/TrayProgressBar.h"
#include "support/FixtureTree.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>

namespace testsupport {

void ExpectGoldenLog(const Installation& inst, const std::string& folder, const std::string& name,
                     std::string text) {
    for (size_t at = text.find(inst.root); at != std::string::npos; at = text.find(inst.root, at))
        text.replace(at, inst.root.size(), "ROOT");
    const char* source = std::getenv("DARIRUDIZI_TEST_SOURCE_DIR");
    // The assertion returns from this function, so the path below is not built from a null
    // pointer.
    ASSERT_NE(source, nullptr);
    const std::string path = std::string(source) + "/tests/" + folder + "/golden/" + name + ".log";
    // Setting the variable to any value, even an empty one, turns writing on; the comparison then
    // reads back the file just written.
    if (std::getenv("DARIRUDIZI_WRITE_GOLDEN"))
        WriteFile(path, text);
    EXPECT_EQ(text, ReadFile(path)) << "golden file " << path;
}

std::string LogEntryText(const std::string& databasePath, const std::vector<std::string>& lines,
                         const std::vector<std::string>& totals) {
    schedule::ScheduledLogEntry entry(databasePath, schedule::DatabaseLineEnding::Checked,
                                      "07:05:09   3.3.2024");
    for (const std::string& line : lines)
        entry.addLine(line);
    entry.addTotals(totals);
    entry.close(schedule::EmailPart::TurnedOff);
    return entry.text();
}

int FullTraySlots(int64_t entries, int64_t steps) {
    schedule::TrayProgressBar bar(entries);
    std::array<int, 7> levels{};
    for (int64_t i = 0; i < steps; ++i)
        bar.step([&levels](int slot, int level) {
            // A failed assertion leaves only this lambda, but it does so before the slot is used
            // as an index into levels.
            ASSERT_GE(slot, 0);
            ASSERT_LE(slot, 6);
            ASSERT_GE(level, 0);
            ASSERT_LE(level, 16);
            levels[static_cast<size_t>(slot)] = level;
        });
    return static_cast<int>(std::count(levels.begin(), levels.end(), 16));
}

} // namespace testsupport
