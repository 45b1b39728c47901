#pragma once

#include "windows/ProgressWindow.h"

// The window of a complete system's creation: one section per component, each written by its
// component by control id (a bar for the three that walk the drives, counters for the registry
// and the services), the registry's large-value notice, and OK and Cancel. OK is the second
// button, disabled until the creation is complete. Cancel only raises the flag: the running
// component decides when to stop.
class CCompadding : public ProgressWindow {
    Q_OBJECT

public:
    // themedBars: Config21, which keeps the style's own bar colours.
    explicit CCompadding(QWidget* owner = nullptr, bool themedBars = false);
};
