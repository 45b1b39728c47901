#pragma once

#include "windows/ProgressWindow.h"

// The window of a check of a file-contents database: the file being compared, what is left, and a
// yellow bar.
class CCheckprogress : public ProgressWindow {
    Q_OBJECT

public:
    explicit CCheckprogress(QWidget* owner = nullptr, bool themedBars = false);
};
