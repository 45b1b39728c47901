#pragma once

#include "windows/ProgressWindow.h"

// The window of a directory-structure creation: the mount and file being listed, the files and
// streams listed so far, the phase, and OK and Cancel. OK is the second button, disabled until the
// creation is complete; its status mark then shows the completion tick. Cancel only raises the
// flag: the creation decides when to stop.
class CDirscreate : public ProgressWindow {
    Q_OBJECT

public:
    explicit CDirscreate(QWidget* owner = nullptr);
};
