/*
 * Moves the schedule dialog's values between the stored settings and a ScheduleSettings, turning
 * the mode's letter into a number and back.
 */
#include "schedule/ScheduleSettings.h"

#include "schedule/SchedulingControl.h"
#include "session/Settings.h"

namespace schedule {

ScheduleSettings ReadScheduleSettings(session::Settings& settings, RestoreRanges ranges) {
    using session::Setting;
    ScheduleSettings values;
    const CheckingInterval interval = ReadCheckingInterval(settings);
    values.hours = interval.hours;
    values.minutes = interval.minutes;
    values.seconds = interval.seconds;
    // Writing makes the mode regular: a stored "X" is read as 1 and goes back as "P".
    values.mode = settings.text(Setting::CheckingMode) == "N" ? 0 : 1;
    const bool applied = ranges == RestoreRanges::Applied;
    // With 5 stored, Applied gives 0 and AsStored gives 5.
    values.autoRestore = settings.number(
        Setting::AutoRestore, applied ? session::NumberRange{0, 0, 1, 0} : session::AnyNumberOr(0));
    // The fallback here is 1, so an out-of-range value under Applied moves the changed file rather
    // than deleting it.
    values.changedFileAction =
        settings.number(Setting::AutoRestoreKeepsChangedFiles,
                        applied ? session::NumberRange{1, 0, 1, 1} : session::AnyNumberOr(1));
    return values;
}

void WriteScheduleSettings(session::Settings& settings, const ScheduleSettings& values) {
    using session::Setting;
    // The numbers are written without a range check, so a value read AsStored and left alone goes
    // back unchanged.
    settings.setNumber(Setting::CheckingHours, values.hours);
    settings.setNumber(Setting::CheckingMinutes, values.minutes);
    settings.setNumber(Setting::CheckingSeconds, values.seconds);
    settings.setNumber(Setting::AutoRestore, values.autoRestore);
    settings.setNumber(Setting::AutoRestoreKeepsChangedFiles, values.changedFileAction);
    settings.setText(Setting::CheckingMode, values.mode != 0 ? "P" : "N");
}

} // namespace schedule
