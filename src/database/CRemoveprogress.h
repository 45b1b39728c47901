#pragma once

#include "windows/ProgressWindow.h"

// The window of the remove commands: the file being removed and a red bar, and a blue bar for
// rebuilding the backup store afterwards.
class CRemoveprogress : public ProgressWindow {
    Q_OBJECT

public:
    explicit CRemoveprogress(QWidget* owner = nullptr, bool themedBars = false);
};
