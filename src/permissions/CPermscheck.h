#pragma once

#include "windows/CheckWindow.h"

// The window of a permissions check, standalone or scheduled: the mount and path being checked,
// the files checked, the files with changed permissions in red, a yellow bar, the status line, and
// View Report, Cancel and Help. View Report is the second button: the check enables it at the end
// and waits for it.
class CPermscheck : public CheckWindow {
    Q_OBJECT

public:
    explicit CPermscheck(QWidget* owner = nullptr, bool themedBars = false);
};
