#pragma once

#include "schedule/TrayModel.h"

#include <string>

// What the tray's engine asks of the desktop: whether it has a tray, to show the model there, the
// menu, and the window the tray stands in for.
namespace schedule {

class TrayHost {
public:
    virtual ~TrayHost() = default;
    // Whether the desktop offers a tray now.
    virtual bool trayAvailable() = 0;
    // Shows the model: the main icon, its tip and the progress slots.
    virtual void show(const TrayModel& model) = 0;
    // Pops the menu up at the pointer and returns the chosen command, or 0 when it was dismissed.
    virtual int popUpMenu(int menu) = 0;
    virtual void hideWindow() = 0;
    virtual void showWindowMaximised() = 0;
    // The tip in the window's status bar while the window stands in for the tray; an empty text
    // gives the pane back.
    virtual void showStatusTip(const std::string& tip) = 0;
};

} // namespace schedule
