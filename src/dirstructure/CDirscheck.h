#pragma once

#include "windows/ProgressWindow.h"

// The window of a directory-structure check: the mount and file being walked, the ten kinds of
// difference counted so far in their colours, a yellow bar, the phase, and View Report, Cancel and
// Help. View Report is the second button: the check enables it at the end and waits for it.
class CDirscheck : public ProgressWindow {
    Q_OBJECT

public:
    explicit CDirscheck(QWidget* owner = nullptr, bool themedBars = false);
};
