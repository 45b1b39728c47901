/*
 * Builds the tray menu and moves the main icon's face from the prepared record to what is shown. A
 * tip set with setTip() becomes visible only at the next modify() or add().
 */
#include "schedule/TrayModel.h"

namespace schedule {

namespace tray {

std::vector<MenuItem> MenuItems(int menu) {
    // A number other than 396 gives the running menu's items.
    const bool paused = menu == kPausedMenu;
    return {
        {cmd::kOpen, "Open Darirudizi", {}},
        {},
        paused ? MenuItem{cmd::kStart, "Start Scheduled Checking", {}}
               : MenuItem{cmd::kStop, "Stop Scheduled Checking", {}},
        {},
        {cmd::kViewSessionLog, "View Session Log ", {}},
        {},
        {cmd::kResetWarning, "Reset File Change Warning", {}},
        {},
        {0,
         "Animated Icon",
         {{cmd::kAnimationStart, "Start", {}}, {cmd::kAnimationStop, "Stop", {}}}},
        {0,
         "Progress Bar",
         {{cmd::kProgressVisible, "Visible", {}}, {cmd::kProgressInvisible, "Invisible", {}}}},
    };
}

} // namespace tray

void TrayModel::setTip(std::string_view tip) {
    record.tip = std::string(tip.substr(0, tray::kTipLength));
}

void TrayModel::modify() {
    if (iconShown)
        shown = record;
}

// The record is left alone, so a later modify() replaces a face added from elsewhere, such as the
// paused one.
void TrayModel::add(const TrayFace& face) {
    iconShown = true;
    shown = face;
}

} // namespace schedule
