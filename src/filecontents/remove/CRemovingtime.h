#pragma once

#include "filecontents/select/CAddtime.h"

// "According toTime" of the Remove menu: the time group of the Add menu's dialog, with no
// location and no notify boxes.
class CRemovingtime : public CAddtime {
    Q_OBJECT

public:
    explicit CRemovingtime(QWidget* parent = nullptr);
};
