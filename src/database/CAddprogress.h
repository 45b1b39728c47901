#pragma once

#include "windows/ProgressWindow.h"

// The window of the add commands: the file being added, what is left, and a blue bar.
class CAddprogress : public ProgressWindow {
    Q_OBJECT

public:
    explicit CAddprogress(QWidget* owner = nullptr, bool themedBars = false);
};
