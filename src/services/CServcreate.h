#pragma once

#include "windows/ProgressWindow.h"

// The window of a services creation: the last service whose configuration was read, its binary
// path, the count of those services, an empty status line, and OK and Cancel. OK is disabled until
// the creation is complete; its status mark then shows the completion tick. Cancel only raises
// the flag: the creation decides when to stop.
class CServcreate : public ProgressWindow {
    Q_OBJECT

public:
    explicit CServcreate(QWidget* owner = nullptr);
};
