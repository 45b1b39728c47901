#pragma once

#include <cstdint>

namespace session {
class Settings;
}

// The settings the schedule dialog edits: the interval, the window mode and the automatic restore
// of the continuous and background passes.
namespace schedule {

struct ScheduleSettings {
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;
    int mode = 1;                  // 0 continuous checking ("N"), 1 standard checking ("P")
    int64_t autoRestore = 0;       // 1 on
    int64_t changedFileAction = 1; // what a restore does with the changed file: 0 delete, 1 move
};

// Reads them for the dialog: the interval held to its ranges, any mode but "N" as standard. The
// idle view's reader holds the restore settings to 0..1 (0 and 1 outside); the list view's gives
// them as they are stored.
enum class RestoreRanges { Applied, AsStored };
ScheduleSettings ReadScheduleSettings(session::Settings& settings, RestoreRanges ranges);
// Writes them in the dialog's order: hours, minutes, seconds, the two restore settings, the mode.
void WriteScheduleSettings(session::Settings& settings, const ScheduleSettings& values);

} // namespace schedule
