#pragma once

#include "windows/ProgressWindow.h"

// The window of a pre-scan: how many files were found to add and their size, with Proceed
// (enabled once the checks pass) and Cancel.
class CSearchsummary : public ProgressWindow {
    Q_OBJECT

public:
    explicit CSearchsummary(QWidget* owner = nullptr, bool themedBars = false);
};
