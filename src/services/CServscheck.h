#pragma once

#include "windows/CheckWindow.h"

// The window of a services check: the service in hand and its binary path, the new, removed and
// changed services in their colours, the services checked, the bar, and View Report, Cancel and
// Help.
class CServscheck : public CheckWindow {
    Q_OBJECT

public:
    explicit CServscheck(QWidget* owner = nullptr, bool themedBars = false);
};
