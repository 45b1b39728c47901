#pragma once

#include "filecontents/select/CAddcombo.h"

// "Combination " of the Remove menu: every group of the Add menu's combination, with no notify
// boxes.
class CRemovingcombo : public CAddcombo {
    Q_OBJECT

public:
    explicit CRemovingcombo(QWidget* parent = nullptr);
};
