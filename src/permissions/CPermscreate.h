#pragma once

#include "windows/ProgressWindow.h"

// The window of a permissions creation: the mount and path being recorded, the count so far, the
// phase, and OK and Cancel. OK is the second button, disabled until the creation is complete; its
// status mark then shows the completion tick. Cancel only raises the flag: the creation decides
// when to stop.
class CPermscreate : public ProgressWindow {
    Q_OBJECT

public:
    explicit CPermscreate(QWidget* owner = nullptr);
};
