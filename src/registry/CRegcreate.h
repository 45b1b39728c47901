#pragma once

#include "windows/ProgressWindow.h"

// The window of a registry creation: the root and key being read, the records written so far, the
// large-value notice, and OK and Cancel. OK is disabled until the creation is complete; its status
// mark then shows the completion tick. Cancel only raises the flag: the creation decides when to
// stop.
class CRegcreate : public ProgressWindow {
    Q_OBJECT

public:
    explicit CRegcreate(QWidget* owner = nullptr);
};
