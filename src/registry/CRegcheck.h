#pragma once

#include "windows/CheckWindow.h"

// The window of a registry check, by hand or in a window-mode scheduled pass: the root and key
// being walked, the new, removed and changed records in their colours, the records compared, the
// large-value notice in red, a yellow bar, and View Report, Cancel and Help.
class CRegcheck : public CheckWindow {
    Q_OBJECT

public:
    explicit CRegcheck(QWidget* owner = nullptr, bool themedBars = false);
};
